#pragma once

#include <cstdint>
#include <string>

#include "form/controls.h"

namespace tramor::form {

class Dialogs;

enum class ModalResult { Ok, Cancel };

// The splash screen shown while the program starts.
class TdlgStartLogo : public CaptionedControl {
  public:
    TdlgStartLogo();

    Image imgLogoStart{"imgLogoStart"};
    Timer timerStart{"timerStart", 4800, true};
};

// Rename and recolour a track.
class TdlgModifyTrackName : public CaptionedControl {
  public:
    TdlgModifyTrackName();

    // Opens the colour dialog preset with the held colour; the dialog's answer
    // becomes the held colour (a cancelled dialog leaves it unchanged) and the
    // button's caption is painted in it.
    void btnColorClick(Dialogs& dialogs);

    std::int32_t colour() const { return colour_; }

    Label lblTrackName{"lblTrackName", "Name"};
    Edit edTrackName{"edTrackName"};
    Button btnColor{"btnColor", ButtonKind::Plain, "Color"};
    Button btnOK{"btnOK", ButtonKind::Plain, "OK"};
    Button btnCancel{"btnCancel", ButtonKind::Plain, "Cancel"};

  private:
    std::int32_t colour_ = 255;
};

// Rename a plan or a plan point.
class TdlgPlanName : public CaptionedControl {
  public:
    TdlgPlanName();

    Label lblPlanTitle{"lblPlanTitle", "Title"};
    Edit edPlanTitle{"edPlanTitle"};
    Button btnOK{"btnOK", ButtonKind::Plain, "OK"};
    Button btnCancel{"btnCancel", ButtonKind::Plain, "Cancel"};
};

}  // namespace tramor::form
