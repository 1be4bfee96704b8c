#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "form/dialogs.h"

namespace tramor::form {

// Dialogs for tests: records every message box and answers from a script.
// Message boxes without a scripted answer get OK, Yes, Discard or Continue,
// by their buttons; a modal form without a scripted step is a test error.
class ScriptedDialogs : public Dialogs {
  public:
    struct Message {
        std::string text;
        std::string caption;
        MessageButtons buttons;
    };

    template <typename Form>
    using FormStep = std::function<ModalResult(Form&)>;

    std::vector<Message> messages;
    std::deque<MessageAnswer> answers;
    std::deque<std::int32_t> colours;
    std::deque<std::optional<std::string>> openNames;
    std::deque<std::optional<std::string>> saveNames;
    std::deque<FormStep<TdlgModifyTrackName>> trackNameSteps;
    std::deque<FormStep<TdlgPlanName>> planNameSteps;
    int startLogoShown = 0;
    int colourDialogsShown = 0;

    MessageAnswer messageBox(const std::string& text, const std::string& caption,
                             MessageButtons buttons) override;
    std::int32_t chooseColour(std::int32_t initial) override;
    std::optional<std::string> openFileName(const FileDialogOptions& options) override;
    std::optional<std::string> saveFileName(const FileDialogOptions& options) override;
    ModalResult showModal(TdlgStartLogo& dialog) override;
    ModalResult showModal(TdlgModifyTrackName& dialog) override;
    ModalResult showModal(TdlgPlanName& dialog) override;
};

}  // namespace tramor::form
