/*
 * Keeps, beside the track store, the points exactly as a file gave them, grouped by the file's
 * track, and maps each store track to a segment of one of those tracks by its file track, first
 * point and count. FilePointKeeper sits between a reader and the store: it forwards every call
 * and, for each point that added a row to the set, appends the point and counts it in the segment
 * of the set's current track. The lookups hand out points only while a segment's count still
 * matches the store's rows, and forgetTrack keeps the offsets consistent when the store drops a
 * track.
 */
#include "files/file_point_tracks.h"

#include <algorithm>

namespace tramor::files {

const FilePointTracks::Segment* FilePointTracks::segmentOf(int track, int storeRows) const {
    if (track < 0 || track >= static_cast<int>(segments_.size())) {
        return nullptr;
    }
    const Segment& segment = segments_[static_cast<std::size_t>(track)];
    // A segment is used only when its count equals the store's rows, so points never pair with
    // rows they do not match; a negative row count never matches.
    return storeRows >= 0 && segment.count == static_cast<std::size_t>(storeRows) ? &segment
                                                                                  : nullptr;
}

std::span<const tracks::TrackPoint> FilePointTracks::segmentPoints(int track, int storeRows) const {
    const Segment* segment = segmentOf(track, storeRows);
    if (segment == nullptr) {
        return {};
    }
    return std::span(fileTracks_[segment->fileTrack]).subspan(segment->first, segment->count);
}

std::span<const tracks::TrackPoint> FilePointTracks::wholeTrackPoints(int track,
                                                                      int storeRows) const {
    const Segment* segment = segmentOf(track, storeRows);
    if (segment == nullptr) {
        return {};
    }
    return fileTracks_[segment->fileTrack];
}

int FilePointTracks::segmentCount(int track) const {
    if (track < 0 || track >= static_cast<int>(segments_.size())) {
        return 0;
    }
    const std::size_t fileTrack = segments_[static_cast<std::size_t>(track)].fileTrack;
    // Every held segment of the same file track is counted, the asked track included: a file track
    // split into three store tracks gives 3 for each of them.
    return static_cast<int>(std::count_if(
        segments_.begin(), segments_.end(),
        [fileTrack](const Segment& segment) { return segment.fileTrack == fileTrack; }));
}

bool FilePointTracks::continuesPrevious(int track) const {
    if (track < 1 || track >= static_cast<int>(segments_.size())) {
        return false;
    }
    const Segment& previous = segments_[static_cast<std::size_t>(track - 1)];
    const Segment& segment = segments_[static_cast<std::size_t>(track)];
    // Adjacent in the file track: a previous segment at 0 with 40 points and this one at 40 gives
    // true.
    return segment.fileTrack == previous.fileTrack &&
           segment.first == previous.first + previous.count;
}

void FilePointTracks::forgetTrack(int track) {
    if (track < 0 || track >= static_cast<int>(segments_.size())) {
        return;
    }
    const auto at = segments_.begin() + track;
    const Segment gone = *at;
    std::vector<tracks::TrackPoint>& points = fileTracks_[gone.fileTrack];
    const auto first = points.begin() + static_cast<std::ptrdiff_t>(gone.first);
    points.erase(first, first + static_cast<std::ptrdiff_t>(gone.count));
    for (Segment& segment : segments_) {
        // Later segments of the same file track move down by the removed count: removing 0..39
        // moves a segment at 40 to 0.
        if (segment.fileTrack == gone.fileTrack && segment.first > gone.first) {
            segment.first -= gone.count;
        }
    }
    segments_.erase(at);
}

void FilePointTracks::clear() {
    *this = FilePointTracks{};
}

void FilePointKeeper::beginTrack(const std::string& name) {
    kept_.fileTracks_.emplace_back();
    store_.beginTrack(name);
}

void FilePointKeeper::point(const tracks::TrackPoint& point) {
    // The row count before and after tells whether the store took the point; a point it dropped is
    // not kept.
    const std::size_t rows = set_.rows.size();
    store_.point(point);
    if (set_.rows.size() == rows) {
        return;
    }
    // The set's track being filled is record `trackCount`; a segment that
    // became a track of its own starts the next one.
    const auto track = static_cast<std::size_t>(set_.trackCount);
    const std::size_t fileTrack = kept_.fileTracks_.size() - 1;
    std::vector<tracks::TrackPoint>& points = kept_.fileTracks_.back();
    if (kept_.segments_.size() <= track) {
        // A new store track's segment starts at the end of the points already kept for this file
        // track, empty until the push below.
        kept_.segments_.resize(track + 1, {fileTrack, points.size(), 0});
    }
    points.push_back(point);
    ++kept_.segments_[track].count;
}

FilePointTracks FilePointKeeper::take() {
    for (std::vector<tracks::TrackPoint>& points : kept_.fileTracks_) {
        points.shrink_to_fit();
    }
    FilePointTracks taken = std::move(kept_);
    // The moved-from keeper is reset to a known empty state before it is filled again.
    kept_.clear();
    return taken;
}

}  // namespace tramor::files
