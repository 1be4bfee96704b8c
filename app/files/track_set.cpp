/*
 * Builds store-shaped tracks from points streamed in by a reader: TrackSet holds up to the table's
 * records and the store's rows, and each track goes through startTrack, then addPoint for each
 * point, then endTrack, with trackCount naming the record being filled. TrackSetSink drives that
 * order from sink calls, leaving out whole tracks once the table or store is full and turning each
 * later segment into a track of its own. The file also holds the range check, the line joiner and
 * the counter of points skipped for want of a position.
 */
#include "files/track_set.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "files/track_sink.h"
#include "form/number_text.h"
#include "tracks/cell_format.h"
#include "tracks/geodesy.h"

namespace tramor::files {

tracks::TrackInfo& TrackSet::startTrack(const std::string& name) {
    tracks::TrackInfo& info = infos[static_cast<std::size_t>(trackCount)];
    // The record is reset so that nothing of a forgotten empty track in this slot survives;
    // firstRow marks where this track's rows will begin.
    info = tracks::TrackInfo{};
    info.kind = tracks::kHeartRateTrackKind;
    info.version = 3;
    info.colour = tracks::kDefaultTrackColour;
    info.firstRow = static_cast<std::uint16_t>(rows.size());
    info.setName(name.empty() ? "Track" + std::to_string(trackCount) : name);
    // A name the record cannot hold whole is stored altered and counted as shortened; an empty
    // name becomes "Track" and the slot index, as in "Track0".
    if (!name.empty() && info.nameUtf8() != name) {
        ++leftOut.namesShortened;
    }
    // Durations are measured from the first timed point of this track, not of an earlier one.
    trackStart_.reset();
    return info;
}

namespace {

// A value rounded to `decimals` places in its shortest text; "" when there is none.
std::string optionalCell(const std::optional<double>& value, int decimals) {
    return value ? form::formatRounded(*value, decimals, ".") : std::string();
}

}  // namespace

void TrackSet::addPoint(const tracks::TrackPoint& point, int timeZoneHours) {
    if (full()) {
        ++leftOut.points;
        return;
    }
    std::string timeText(tracks::kNoPointTime);
    if (point.time) {
        if (!trackStart_) {
            trackStart_ = point.time;
        }
        // Each timed point overwrites the duration, so the last one sets it: a start at 10:00:00
        // and a point at 10:05:30.6 give 331 s, and a point earlier than the start clamps to 0.
        const auto duration = std::chrono::round<std::chrono::seconds>(*point.time - *trackStart_);
        infos[static_cast<std::size_t>(trackCount)].durationSeconds =
            static_cast<std::uint32_t>(std::clamp<long long>(duration.count(), 0, UINT32_MAX));
        // The shown time is the UTC time rounded to whole seconds plus the zone: 14:20:00 UTC with
        // timeZoneHours 2 is stored as 16:20:00.
        const auto shown = std::chrono::round<std::chrono::seconds>(*point.time) +
                           std::chrono::hours(timeZoneHours);
        timeText = tracks::formatPointTime(shown);
        timeText.erase(timeText.find("  "), 1);
    }
    // Cells use a point as the separator, with latitude and longitude at 5 decimals, elevation at
    // 1, speed at 2 and heart rate whole; a point without a time keeps kNoPointTime.
    rows.push_back({timeText, form::formatFixed(point.latitude, 5, "."),
                    form::formatFixed(point.longitude, 5, "."),
                    point.elevation ? form::formatFixed(*point.elevation, 1, ".") : "",
                    optionalCell(point.speedKmh, 2), optionalCell(point.heartRate, 0)});
}

void TrackSet::endTrack() {
    tracks::TrackInfo& info = infos[static_cast<std::size_t>(trackCount)];
    // A track that got no rows is cleared and trackCount stays, so the next startTrack reuses its
    // slot.
    info.pointCount = static_cast<std::int32_t>(rows.size() - info.firstRow);
    if (info.pointCount == 0) {
        info = tracks::TrackInfo{};
        return;
    }
    // Distance is measured before trackCount advances, since measureCurrentTrack works on the
    // record at trackCount.
    measureCurrentTrack();
    ++trackCount;
}

std::string outOfRange(const char* what, std::string_view text, double limit,
                       std::string_view separator) {
    const auto value = form::parseCellNumber(text, separator);
    const std::string quoted = "the " + std::string(what) + " \"" + std::string(text) + "\"";
    if (!value) {
        return quoted + " is not a number";
    }
    // The limits are inclusive: "90" passes as a latitude while "-90.5" gives "outside -90 to 90";
    // a cell that does not parse is named as not a number before any range test.
    if (*value < -limit || *value > limit) {
        const std::string bound = form::formatGeneral(limit, ".");
        return quoted + " is outside -" + bound + " to " + bound;
    }
    return {};
}

std::string joinedLines(const std::vector<std::string>& parts) {
    std::string message;
    for (const std::string& part : parts) {
        // Empty parts are skipped, so no blank line appears.
        if (!part.empty()) {
            message += (message.empty() ? "" : "\n") + part;
        }
    }
    return message;
}

void TrackSet::measureCurrentTrack() {
    tracks::TrackInfo& info = infos[static_cast<std::size_t>(trackCount)];
    info.distanceKm = 0;
    auto radians = [](const std::string& cell) {
        return form::parseCellNumber(cell, ".").value_or(0) * tracks::radiansPerDegree;
    };
    // The sum runs from the track's first row to the last row of the set, so the track must be
    // last in rows when this is called; the 5-decimal cells are measured, not the values first
    // read, and a cell that does not parse counts as 0 degrees.
    if (info.firstRow >= rows.size()) {
        return;
    }
    double lat = radians(rows[info.firstRow][1]);
    double lng = radians(rows[info.firstRow][2]);
    for (std::size_t r = info.firstRow + 1u; r < rows.size(); ++r) {
        const double nextLat = radians(rows[r][1]);
        const double nextLng = radians(rows[r][2]);
        info.distanceKm += tracks::GreatCircleKm(lat, lng, nextLat, nextLng);
        lat = nextLat;
        lng = nextLng;
    }
}

void TrackCollector::beginTrack(const std::string& name) {
    track_.name = name;
    track_.colour.reset();
    track_.points.clear();
}

void TrackSetSink::beginTrack(const std::string& name) {
    // A track that finds the table or the store full is left out whole.
    leftOut_ = set_.tableFull() || set_.full();
    if (leftOut_) {
        ++set_.leftOut.tracks;
        return;
    }
    // The colour is remembered apart from the record, so that segment tracks can be given it
    // again.
    colour_.reset();
    set_.startTrack(name);
}

void TrackSetSink::trackColour(std::int32_t colour) {
    if (!leftOut_) {
        colour_ = colour;
        set_.infos[static_cast<std::size_t>(set_.trackCount)].colour = colour;
    }
}

void TrackSetSink::point(const tracks::TrackPoint& point) {
    // The split comes before the point is added, so the flagged point opens the new track. When it
    // is a track's first point, the started record is still empty: endTrack forgets it and the new
    // track takes the same slot and name.
    if (point.startsSegment && !leftOut_) {
        startSegmentTrack();
    }
    if (!leftOut_) {
        set_.addPoint(point, timeZoneHours_);
    }
}

// The store's rows have no segment column; as the device's own log starts a
// new track at each point flagged as a segment start, a segment that follows
// another becomes a track of its own, of the same name and colour.
void TrackSetSink::startSegmentTrack() {
    // The name as the record keeps it: one cut to fit is told once.
    const std::string name = set_.infos[static_cast<std::size_t>(set_.trackCount)].nameUtf8();
    // The colour is copied before beginTrack clears colour_; if beginTrack finds the table or
    // store full, the segment and its points are left out.
    const std::optional<std::int32_t> colour = colour_;
    set_.endTrack();
    beginTrack(name);
    if (!leftOut_ && colour) {
        trackColour(*colour);
    }
}

void TrackSetSink::endTrack() {
    if (!leftOut_) {
        set_.endTrack();
    }
}

void SkippedPoints::add(const std::string& place) {
    // Only the first place is kept; later points only raise the count.
    if (count_++ == 0) {
        first_ = place;
    }
}

std::string SkippedPoints::message() const {
    if (count_ == 0) {
        return {};
    }
    // One point gives "<place>: a point without a position was left out."; three give "<place>: 3
    // points without a position were left out, the first here."
    return first_ + (count_ == 1 ? ": a point without a position was left out."
                                 : ": " + std::to_string(count_) +
                                       " points without a position were left out, the first here.");
}

}  // namespace tramor::files
