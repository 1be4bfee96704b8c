// Any bytes as the three native files: the checks that refuse a damaged ".rte",
// ".wpt" or ".trk" file, and what passes them taken and written back.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "files/native_files.h"
#include "form/utf.h"
#include "testing/form_harness.h"

namespace {

// What passed a check must be whole: a broken promise is a crash for the fuzzer.
void require(bool holds) {
    if (!holds) {
        std::abort();
    }
}

void takePlanFile(tramor::testing::FormHarness& harness, std::span<const std::uint8_t> bytes) {
    if (!tramor::files::checkPlanFile("fuzz.rte", bytes).ok()) {
        return;
    }
    harness.fm.plans.forgetAllPlans();
    harness.loadDeviceBuffer(bytes);
    harness.fm.addPlanImage();
    require(harness.fm.encodePlanImageV2().ok());
}

void takePoiFile(tramor::testing::FormHarness& harness, std::span<const std::uint8_t> bytes) {
    if (!tramor::files::checkPoiFile("fuzz.wpt", bytes).ok()) {
        return;
    }
    harness.loadDeviceBuffer(bytes);
    harness.fm.decodePoiRecords();
    require(harness.fm.encodePoiRecords().ok());
}

void takeTrackFile(std::string_view content) {
    const auto read = tramor::files::parseTrackFile("fuzz.trk", content);
    if (!read.status.ok()) {
        return;
    }
    const auto& set = read.tracks;
    const std::size_t rows = set.rows.size() + static_cast<std::size_t>(set.leftOut.points);
    for (const auto& info : set.infos) {
        if (!info.name.empty()) {
            require(tramor::form::isNameText(info.name));
            require(info.pointCount >= 0);
            require(info.pointCount == 0 ||
                    info.firstRow + static_cast<std::size_t>(info.pointCount) <= rows);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static tramor::testing::FormHarness harness;
    const std::span<const std::uint8_t> bytes(data, size);
    takePlanFile(harness, bytes);
    takePoiFile(harness, bytes);
    takeTrackFile(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
