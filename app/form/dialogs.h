#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "form/dialog_forms.h"

namespace tramor::form {

enum class MessageButtons { Ok, CancelTryAgainContinue, YesNo, SaveDiscardCancel };
enum class MessageAnswer { Ok, Cancel, TryAgain, Continue, Yes, No, Save, Discard };

// Filter in the form "Name|*.ext|Name|*.ext", as the file dialogs take it.
struct FileDialogOptions {
    std::string filter;
    std::string defaultExtension;
    std::string initialFolder;
    std::string fileName;
    // A save dialog asks before an existing file is chosen; a file that is
    // opened or created, never replaced, needs no question.
    bool confirmReplace = true;
};

// The seam to every modal window: message boxes, the standard file and
// colour dialogs, and the program's own dialogs.
class Dialogs {
  public:
    virtual ~Dialogs() = default;

    virtual MessageAnswer messageBox(const std::string& text, const std::string& caption,
                                     MessageButtons buttons) = 0;
    // Tells what a finished piece of work could not do (data that did not
    // fit, say); in the window, a message box like any other.
    virtual void notice(const std::string& text, const std::string& caption) {
        messageBox(text, caption, MessageButtons::Ok);
    }
    // Returns the chosen colour, or `initial` when the user cancels.
    virtual std::int32_t chooseColour(std::int32_t initial) = 0;
    virtual std::optional<std::string> openFileName(const FileDialogOptions& options) = 0;
    virtual std::optional<std::string> saveFileName(const FileDialogOptions& options) = 0;
    // Several files chosen at once; none when the user cancels. By default the
    // choice of one.
    virtual std::vector<std::string> openFileNames(const FileDialogOptions& options) {
        std::optional<std::string> chosen = openFileName(options);
        return chosen ? std::vector<std::string>{std::move(*chosen)} : std::vector<std::string>{};
    }
    // A folder chosen; none when the user cancels. By default what the choice
    // of one file gives.
    virtual std::optional<std::string> chooseFolder(const FileDialogOptions& options) {
        return openFileName(options);
    }

    virtual ModalResult showModal(TdlgStartLogo& dialog) = 0;
    virtual ModalResult showModal(TdlgModifyTrackName& dialog) = 0;
    virtual ModalResult showModal(TdlgPlanName& dialog) = 0;
};

}  // namespace tramor::form
