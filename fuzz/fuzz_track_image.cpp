// Any bytes as the track region image: the decoder must stay inside the buffer
// and the store.
#include <algorithm>
#include <cstdint>

#include "testing/form_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static tramor::testing::FormHarness harness;
    tramor::TfmMain& form = harness.fm;
    auto& buffer = form.process.DeviceBuffer;
    std::fill(buffer.begin(), buffer.end(), 0xFF);
    std::copy_n(data, std::min(size, buffer.size()), buffer.begin());
    form.decodeTrackImage();
    return 0;
}
