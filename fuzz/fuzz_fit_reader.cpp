// Any bytes as a FIT file, and the same behind a FIT header whose data ends
// two bytes before them (the last two taken as its CRC), so that the messages
// and the files chained after them are explored. The sink traps on a point
// the reader should never hand over.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "files/fit.h"
#include "form/bytes.h"

namespace {

class CheckingSink : public tramor::files::TrackSink {
  public:
    void beginTrack(const std::string&) override {
        check(!open_);
        open_ = true;
        first_ = true;
    }
    void point(const tramor::tracks::TrackPoint& point) override {
        check(open_ && point.hasPosition() && std::abs(point.latitude) <= 90 &&
              std::abs(point.longitude) <= 180 && !(first_ && point.startsSegment));
        first_ = false;
    }
    void endTrack() override {
        check(open_ && !first_);
        open_ = false;
    }
    ~CheckingSink() override { check(!open_); }

  private:
    static void check(bool holds) {
        if (!holds) {
            std::abort();
        }
    }
    bool open_ = false;
    bool first_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    {
        CheckingSink sink;
        tramor::files::readTrackFitBytes("fuzz.fit", bytes, sink);
    }
    std::vector<std::uint8_t> file = {12, 0x20, 0x54, 0x08, 0, 0, 0, 0, '.', 'F', 'I', 'T'};
    tramor::form::writeLe<std::uint32_t>(file, 4,
                                         static_cast<std::uint32_t>(size >= 2 ? size - 2 : 0));
    file.insert(file.end(), bytes.begin(), bytes.end());
    CheckingSink sink;
    tramor::files::readTrackFitBytes("fuzz.fit", file, sink);
    return 0;
}
