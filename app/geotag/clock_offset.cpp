/*
 * Finds a camera-clock correction from one photo, either from a logger time shown in the photo or
 * from the track time nearest a chosen place.
 */
#include "geotag/clock_offset.h"

namespace tramor::geotag {

ClockOffset offsetFromLoggerClock(const PhotoTags& photo, Moment loggerTime,
                                  const GeotagSettings& settings) {
    // The existing cameraOffset is zeroed so the result is the whole correction, not an addition
    // to it: logger 12:00:30 against an uncorrected capture of 12:00:00 gives +30 s.
    GeotagSettings uncorrected = settings;
    uncorrected.cameraOffset = std::chrono::seconds(0);
    const CaptureTime capture = captureTime(photo, uncorrected);
    if (!capture.utc) {
        return {std::nullopt, capture.reason};
    }
    return {std::chrono::round<std::chrono::seconds>(loggerTime - *capture.utc), {}};
}

ClockOffset offsetFromPlace(const PhotoTags& photo, const TrackTimeline& tracks, double latitude,
                            double longitude, const GeotagSettings& settings) {
    const auto time = tracks.timeNearest(latitude, longitude);
    if (!time) {
        return {std::nullopt, missReason({std::nullopt, Miss::NoTrackPoints, {}}, {})};
    }
    return offsetFromLoggerClock(photo, *time, settings);
}

}  // namespace tramor::geotag
