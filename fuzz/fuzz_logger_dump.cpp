// Any bytes as a serial logger dump of that length.
#include <algorithm>
#include <cstdint>

#include "form/doubles/scripted_dialogs.h"
#include "form/doubles/virtual_clock.h"
#include "main_form.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static tramor::form::ScriptedDialogs dialogs;
    static tramor::form::VirtualClock clock;
    static tramor::TfmMain form(dialogs, clock);
    auto& buffer = form.process.DeviceBuffer;
    const std::size_t length = std::min(size, buffer.size());
    std::fill(buffer.begin(), buffer.end(), 0xFF);
    std::copy_n(data, length, buffer.begin());
    form.process.deviceDataLength = static_cast<std::uint32_t>(length);
    form.decodeLoggerDump();
    return 0;
}
