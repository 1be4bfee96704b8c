// Any bytes as a POI region image and as flat POI records.
#include <algorithm>
#include <cstdint>

#include "testing/form_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static tramor::testing::FormHarness harness;
    tramor::TfmMain& form = harness.fm;
    auto& buffer = form.process.DeviceBuffer;
    const std::size_t length = std::min(size, buffer.size());
    std::fill(buffer.begin(), buffer.end(), 0xFF);
    std::copy_n(data, length, buffer.begin());
    form.decodePoiDirectory();
    std::fill(buffer.begin(), buffer.end(), 0xFF);
    std::copy_n(data, length, buffer.begin());
    form.process.deviceDataLength = static_cast<std::uint32_t>(length);
    form.decodePoiRecords();
    form.encodePoiRecords();
    return 0;
}
