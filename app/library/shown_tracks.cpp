#include "library/shown_tracks.h"

#include "files/held_tracks.h"
#include "records/track_decoding.h"

namespace tramor::library {

namespace {

constexpr std::uint8_t kLinkKind = 0x0F;
constexpr std::uint8_t kSerialLink = 0x01;
constexpr std::uint8_t kFlashLink = 0x02;
constexpr std::uint8_t kDriveLink = 0x03;

}  // namespace

TrackSource downloadSource(const form::ProcessState& process) {
    switch (process.linkState & kLinkKind) {
        case kSerialLink:
            return {std::string(kSerialLinkSource) + process.serialPortName,
                    records::kLoggerDumpPositionErrorM};
        case kFlashLink:
            return {"device over USB"};
        case kDriveLink:
            return {"device drive " + process.driveRoot};
        default:
            return {"device"};
    }
}

ImportResult keepHeldTracks(Library& library, const TrackSource& source,
                            const tracks::TrackWorkspace& store,
                            const form::StringGrid& gridTrackName,
                            const form::ProcessState& process) {
    return library.import(source, [&](files::TrackSink& sink) {
        return files::writeHeldTracks(store, gridTrackName, process.decimalSeparator,
                                      process.timeZoneHours, sink);
    });
}

}  // namespace tramor::library
