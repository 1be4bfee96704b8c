/*
 * Builds the dialog forms' captions and sizes and handles the track dialog's colour button.
 */
#include "form/dialog_forms.h"

#include "form/dialogs.h"

namespace tramor::form {

TdlgStartLogo::TdlgStartLogo() : CaptionedControl("dlgStartLogo", "Tramor Services") {
    setBounds(0, 0, 800, 491);
    imgLogoStart.setBounds(0, 0, 800, 491);
}

TdlgModifyTrackName::TdlgModifyTrackName()
    : CaptionedControl("dlgModifyTrackName", "Modify Track Name & Color") {}

void TdlgModifyTrackName::btnColorClick(Dialogs& dialogs) {
    // Paints the held colour before the dialog opens, so the button shows it while the user
    // chooses.
    btnColor.setFontColour(colour_);
    colour_ = dialogs.chooseColour(colour_);
    btnColor.setFontColour(colour_);
}

TdlgPlanName::TdlgPlanName() : CaptionedControl("dlgPlanName", "Modify Plan Route Title") {}

}  // namespace tramor::form
