// Any bytes as a plan image, through each plan decoder in turn.
#include <algorithm>
#include <cstdint>

#include "testing/form_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static tramor::testing::FormHarness harness;
    tramor::TfmMain& form = harness.fm;
    auto& buffer = form.process.DeviceBuffer;
    auto load = [&] {
        std::fill(buffer.begin(), buffer.end(), 0xFF);
        std::copy_n(data, std::min(size, buffer.size()), buffer.begin());
    };
    load();
    form.decodePlanImageV1();
    load();
    form.decodePlanImageV2();
    load();
    form.addPlanImage();
    // Whatever was decoded must encode again.
    form.encodePlanImageV2();
    return 0;
}
