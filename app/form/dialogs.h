#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "form/dialog_forms.h"

namespace tramor::form {

enum class MessageButtons { Ok, CancelTryAgainContinue };
enum class MessageAnswer { Ok, Cancel, TryAgain, Continue };

// Filter in the form "Name|*.ext|Name|*.ext", as the file dialogs take it.
struct FileDialogOptions {
    std::string filter;
    std::string defaultExtension;
    std::string initialFolder;
    std::string fileName;
};

// The seam to every modal window: message boxes, the standard file and
// colour dialogs, and the program's own dialogs.
class Dialogs {
  public:
    virtual ~Dialogs() = default;

    virtual MessageAnswer messageBox(const std::string& text, const std::string& caption,
                                     MessageButtons buttons) = 0;
    // Returns the chosen colour, or `initial` when the user cancels.
    virtual std::int32_t chooseColour(std::int32_t initial) = 0;
    virtual std::optional<std::string> openFileName(const FileDialogOptions& options) = 0;
    virtual std::optional<std::string> saveFileName(const FileDialogOptions& options) = 0;

    virtual ModalResult showModal(TdlgStartLogo& dialog) = 0;
    virtual ModalResult showModal(TdlgModifyTrackName& dialog) = 0;
    virtual ModalResult showModal(TdlgPlanName& dialog) = 0;
};

}  // namespace tramor::form
