// Any bytes as a serial logger dump of that length.
#include <cstdint>

#include "testing/form_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static tramor::testing::FormHarness harness;
    harness.loadDeviceBuffer({data, size});
    harness.fm.decodeLoggerDump();
    return 0;
}
