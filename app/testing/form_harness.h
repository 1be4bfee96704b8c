#pragma once

#include "form/doubles/counting_pump.h"
#include "form/doubles/scripted_dialogs.h"
#include "form/doubles/virtual_clock.h"
#include "main_form.h"
#include "records/doubles/pattern_glyphs.h"

namespace tramor::testing {

// The main form on test doubles of every seam.
struct FormHarness {
    form::ScriptedDialogs dialogs;
    form::VirtualClock clock;
    form::CountingPump pump;
    records::PatternGlyphs glyphs;
    TfmMain fm{{dialogs, clock, pump, glyphs}};
};

}  // namespace tramor::testing
