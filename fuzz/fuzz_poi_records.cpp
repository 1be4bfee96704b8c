// Any bytes as a POI region image and as flat POI records.
#include <cstdint>

#include "testing/form_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static tramor::testing::FormHarness harness;
    harness.loadDeviceBuffer({data, size});
    harness.fm.decodePoiDirectory();
    harness.loadDeviceBuffer({data, size});
    harness.fm.decodePoiRecords();
    harness.fm.encodePoiRecords();
    return 0;
}
