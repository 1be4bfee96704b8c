// Any bytes as the track region image: the decoder must stay inside the buffer
// and the store.
#include <cstdint>

#include "testing/form_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static tramor::testing::FormHarness harness;
    harness.loadDeviceBuffer({data, size});
    harness.fm.decodeTrackImage();
    return 0;
}
