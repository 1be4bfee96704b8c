#pragma once

#include <span>
#include <string>
#include <vector>

#include "files/track_set.h"
#include "files/track_sink.h"

namespace tramor::files {

// The points of the held tracks as a file gave them, beside the store, whose
// rows keep them rounded (times to the second, positions to 1e-5 degree) and
// without cadence, power or temperature. Track t of the store is a segment
// of a track of the file: its points are one for each of its store rows, in
// order. Tracks from the device have none: the store holds all it keeps.
class FilePointTracks {
  public:
    bool empty() const { return segments_.empty(); }
    // The points of store track `track`; none unless they are one for each of
    // its `storeRows` rows, as the store holds it.
    std::span<const tracks::TrackPoint> segmentPoints(int track, int storeRows) const;
    // The points of the file's track that store track `track` is a segment
    // of, all its segments still held, in order; none when segmentPoints has none.
    std::span<const tracks::TrackPoint> wholeTrackPoints(int track, int storeRows) const;
    // How many segments of that file's track are held; 0 for a track without points.
    int segmentCount(int track) const;
    // Whether store track `track` is the segment that follows store track
    // `track - 1` in the same track of the file.
    bool continuesPrevious(int track) const;

    // The store forgot track `track`; those after it move up.
    void forgetTrack(int track);
    void clear();

  private:
    friend class FilePointKeeper;

    struct Segment {
        std::size_t fileTrack = 0;
        std::size_t first = 0;  // among the file track's points
        std::size_t count = 0;
    };
    const Segment* segmentOf(int track, int storeRows) const;

    // The points of each track of the file, its segments one after another.
    std::vector<std::vector<tracks::TrackPoint>> fileTracks_;
    // One for each track of the store.
    std::vector<Segment> segments_;
};

// Passes what a reader reads on to the sink that fills `set`, and keeps each
// point that the set took as a row, at the store track it went to.
class FilePointKeeper : public TrackSink {
  public:
    FilePointKeeper(const TrackSet& set, TrackSink& store) : set_(set), store_(store) {}

    void beginTrack(const std::string& name) override;
    void trackColour(std::int32_t colour) override { store_.trackColour(colour); }
    void point(const tracks::TrackPoint& point) override;
    void endTrack() override { store_.endTrack(); }

    // The points kept, in memory that fits them; the keeper starts empty again.
    FilePointTracks take();

  private:
    const TrackSet& set_;
    TrackSink& store_;
    FilePointTracks kept_;
};

}  // namespace tramor::files
