#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "form/doubles/counting_pump.h"
#include "form/doubles/fake_modules.h"
#include "form/doubles/listed_volumes.h"
#include "form/doubles/scripted_dialogs.h"
#include "form/doubles/scripted_port.h"
#include "form/doubles/virtual_clock.h"
#include "main_form.h"
#include "records/doubles/pattern_glyphs.h"

namespace tramor::testing {

// The main form on test doubles of every seam but the dialogs, which are `Dialogs`.
template <typename Dialogs>
struct FormOnDialogs {
    Dialogs dialogs;
    form::VirtualClock clock;
    form::CountingPump pump;
    records::PatternGlyphs glyphs;
    form::FakeModules modules;
    form::ListedVolumes volumes;
    form::ScriptedPort port;
    form::ListedSerialPorts serialPorts;
    TfmMain fm{{dialogs, clock, pump, glyphs, modules, volumes, port, serialPorts}};

    // Puts an image at the start of DeviceBuffer, as a device read or a file would.
    void loadDeviceBuffer(std::span<const std::uint8_t> image) {
        auto& buffer = fm.process.DeviceBuffer;
        const std::size_t length = std::min(image.size(), buffer.size());
        std::fill(buffer.begin(), buffer.end(), 0xFF);
        std::copy_n(image.begin(), length, buffer.begin());
        fm.process.deviceDataLength = static_cast<std::uint32_t>(length);
    }
};

// The main form on test doubles of every seam.
using FormHarness = FormOnDialogs<form::ScriptedDialogs>;

}  // namespace tramor::testing
