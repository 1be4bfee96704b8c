// Any bytes as a plan image, through each plan decoder in turn.
#include <cstdint>

#include "testing/form_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static tramor::testing::FormHarness harness;
    harness.loadDeviceBuffer({data, size});
    harness.fm.decodePlanImageV1();
    harness.loadDeviceBuffer({data, size});
    harness.fm.decodePlanImageV2();
    harness.loadDeviceBuffer({data, size});
    harness.fm.addPlanImage();
    // Whatever was decoded must encode again.
    harness.fm.encodePlanImageV2();
    return 0;
}
