/*
 * Turns the link kind bits of the process state into a track source. A serial download gets the
 * serial prefix, the port name and the logger dump's position error, while the other links get a
 * name only.
 */
#include "library/shown_tracks.h"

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

}  // namespace tramor::library
