/*
 * Keeps a track's points as fixed-size binary records in a temporary file and hands them back one
 * segment at a time. begin() resets the count and segment starts for a new track and rewinds the
 * file, creating it on first use. add() appends one record per point and notes where segments
 * begin. replay() seeks to a segment's first record and decodes each record back into a
 * TrackPoint. An I/O failure closes the file and records why in error_; after that, add and replay
 * do nothing and begin never makes another file.
 */
#include "files/spilled_track.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace tramor::files {

namespace {

// A point as it is kept in the file.
struct SpilledPoint {
    std::int64_t time;  // milliseconds since 1970; no time when `timed` is 0
    double latitude;
    double longitude;
    // Slots follow kSpilledValues' order. Unset slots hold 0 and are told apart by `present`, not
    // by their value.
    double values[6];
    std::uint8_t present;  // bit n: values[n] is there
    std::uint8_t timed;
};

// This order fixes both the slots of values[] and the bits of `present`, so spilled() and
// unspilled() must share it.
constexpr std::array<std::optional<double> tracks::TrackPoint::*, 6> kSpilledValues = {
    &tracks::TrackPoint::elevation, &tracks::TrackPoint::heartRate,
    &tracks::TrackPoint::speedKmh,  &tracks::TrackPoint::cadence,
    &tracks::TrackPoint::power,     &tracks::TrackPoint::temperature};

SpilledPoint spilled(const tracks::TrackPoint& point) {
    // An untimed point stores 0 with timed set to 0, so a real time at the epoch is still told
    // apart by `timed`.
    SpilledPoint kept{point.time ? point.time->time_since_epoch().count() : 0,
                      point.latitude,
                      point.longitude,
                      {0, 0, 0, 0, 0, 0},
                      0,
                      point.time ? std::uint8_t{1} : std::uint8_t{0}};
    for (std::size_t v = 0; v < kSpilledValues.size(); ++v) {
        if (const auto& value = point.*kSpilledValues[v]) {
            kept.values[v] = *value;
            // For example, a point with only elevation and power sets bits 0 and 4, giving present
            // == 0x11.
            kept.present |= static_cast<std::uint8_t>(1u << v);
        }
    }
    return kept;
}

tracks::TrackPoint unspilled(const SpilledPoint& kept, bool startsSegment) {
    tracks::TrackPoint point;
    if (kept.timed != 0) {
        point.time = tracks::PointTime(std::chrono::milliseconds(kept.time));
    }
    point.latitude = kept.latitude;
    point.longitude = kept.longitude;
    for (std::size_t v = 0; v < kSpilledValues.size(); ++v) {
        if ((kept.present & (1u << v)) != 0) {
            point.*kSpilledValues[v] = kept.values[v];
        }
    }
    // Whether the point starts a segment is not stored; replay works it out from segmentStarts_.
    point.startsSegment = startsSegment;
    return point;
}

}  // namespace

SpilledTrack::~SpilledTrack() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

void SpilledTrack::fail(std::string why) {
    error_ = std::move(why);
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

void SpilledTrack::begin() {
    count_ = 0;
    // Segment 0 always starts at point 0, so segments() is at least 1 after begin, even for a
    // track with no points.
    segmentStarts_.assign(1, 0);
    // A failure in an earlier track leaves error_ set, so no new file is tried and no later track
    // is kept.
    if (file_ == nullptr && error_.empty()) {
        file_ = std::tmpfile();
        if (file_ == nullptr) {
            error_ =
                std::string("no temporary file for the track's points: ") + std::strerror(errno);
        }
    }
    if (file_ != nullptr) {
        // The file is reused from its start for each track. Records of a longer earlier track stay
        // beyond this one, but replay stops at count_ and never reaches them.
        std::rewind(file_);
    }
}

void SpilledTrack::add(const tracks::TrackPoint& point) {
    if (file_ == nullptr) {
        return;
    }
    // A segment flag on the first point is not recorded, because segment 0 already begins at index
    // 0.
    if (point.startsSegment && count_ > 0) {
        segmentStarts_.push_back(count_);
    }
    // count_ takes in the point before the write below. After a failed write, error() is set, and
    // TcxTrackWriter checks it before replaying.
    ++count_;
    const SpilledPoint kept = spilled(point);
    if (std::fwrite(&kept, sizeof kept, 1, file_) != 1) {
        fail(std::string("cannot keep the track's points: ") + std::strerror(errno));
    }
}

void SpilledTrack::replay(std::size_t segment,
                          const std::function<void(const tracks::TrackPoint&)>& write) {
    if (file_ == nullptr) {
        return;
    }
    const std::size_t from = segmentStarts_[segment];
    const std::size_t to =
        segment + 1 < segmentStarts_.size() ? segmentStarts_[segment + 1] : count_;
    // Pending writes are flushed before the file is read back.
    std::fflush(file_);
    // Records have a fixed size, so point n starts n * sizeof(SpilledPoint) bytes in. For example,
    // a segment starting at point 100 seeks past 100 records.
    if (std::fseek(file_, static_cast<long>(from * sizeof(SpilledPoint)), SEEK_SET) != 0) {
        fail("cannot read back the track's points");
        return;
    }
    SpilledPoint kept{};
    for (std::size_t n = from; n < to; ++n) {
        if (std::fread(&kept, sizeof kept, 1, file_) != 1) {
            fail("cannot read back the track's points");
            return;
        }
        // Only the first point of a segment after the first is marked as starting one, matching
        // how add() recorded it.
        write(unspilled(kept, n == from && segment > 0));
    }
}

}  // namespace tramor::files
