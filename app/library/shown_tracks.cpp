#include "library/shown_tracks.h"

#include "files/held_tracks.h"
#include "records/track_decoding.h"

namespace tramor::library {

TrackSource downloadSource(const form::ProcessState& process) {
    switch (process.linkState & form::kLinkKind) {
        case form::kSerialLink:
            return {std::string(kSerialLinkSource) + process.serialPortName,
                    records::kLoggerDumpPositionErrorM};
        case form::kFlashLink:
            return {"device over USB"};
        case form::kDriveLink:
            return {"device drive " + process.driveRoot};
        default:
            return {"device"};
    }
}

ImportResult keepHeldTracks(Library& library, const TrackSource& source,
                            const tracks::TrackWorkspace& store,
                            const form::StringGrid& gridTrackName,
                            const files::FilePointTracks& filePoints,
                            const form::ProcessState& process) {
    return library.import(source, [&](files::TrackSink& sink) {
        return files::writeHeldTracks(store, gridTrackName, process.decimalSeparator,
                                      process.timeZoneHours, filePoints, sink);
    });
}

}  // namespace tramor::library
