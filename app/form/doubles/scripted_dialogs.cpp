/*
 * Answers each dialog from the front of its queue in script order; message boxes and colour
 * dialogs fall back to a default on an empty queue, while file dialogs and the name forms throw
 * logic_error.
 */
#include "form/doubles/scripted_dialogs.h"

#include <stdexcept>

namespace tramor::form {

namespace {

template <typename T>
T takeFront(std::deque<T>& queue, const char* what) {
    if (queue.empty()) {
        throw std::logic_error(std::string("no scripted answer left for ") + what);
    }
    T value = std::move(queue.front());
    queue.pop_front();
    return value;
}

}  // namespace

MessageAnswer ScriptedDialogs::messageBox(const std::string& text, const std::string& caption,
                                          MessageButtons buttons) {
    // Recorded before answering, so tests see even the boxes answered from the script.
    messages.push_back({text, caption, buttons});
    if (!answers.empty()) {
        return takeFront(answers, "message box");
    }
    // Defaults: OK for Ok, Yes for YesNo, Discard for SaveDiscardCancel, Continue for
    // CancelTryAgainContinue.
    switch (buttons) {
        case MessageButtons::Ok:
            return MessageAnswer::Ok;
        case MessageButtons::YesNo:
            return MessageAnswer::Yes;
        case MessageButtons::SaveDiscardCancel:
            return MessageAnswer::Discard;
        case MessageButtons::CancelTryAgainContinue:
            break;
    }
    return MessageAnswer::Continue;
}

std::int32_t ScriptedDialogs::chooseColour(std::int32_t initial) {
    ++colourDialogsShown;
    // An empty queue returns the initial colour, as a cancelled dialog does.
    return colours.empty() ? initial : takeFront(colours, "colour dialog");
}

std::optional<std::string> ScriptedDialogs::openFileName(const FileDialogOptions&) {
    return takeFront(openNames, "open dialog");
}

std::optional<std::string> ScriptedDialogs::saveFileName(const FileDialogOptions&) {
    return takeFront(saveNames, "save dialog");
}

ModalResult ScriptedDialogs::showModal(TdlgStartLogo&) {
    ++startLogoShown;
    return ModalResult::Ok;
}

ModalResult ScriptedDialogs::showModal(TdlgModifyTrackName& dialog) {
    // The scripted step gets the form itself, so it can fill its fields before returning the
    // result.
    return takeFront(trackNameSteps, "track name dialog")(dialog);
}

ModalResult ScriptedDialogs::showModal(TdlgPlanName& dialog) {
    return takeFront(planNameSteps, "plan name dialog")(dialog);
}

}  // namespace tramor::form
