#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/xml_time.h"
#include "tracks/track_info.h"
#include "tracks/track_point.h"
#include "tracks/track_workspace.h"

namespace tramor::files {

// Tracks read from a file, held apart until the whole file has been read so
// that a file that fails leaves the tracks the user holds untouched.
struct TrackSet {
    tracks::TrackInfoTable infos{};
    int trackCount = 0;
    std::vector<tracks::TrackRow> rows;
    // What the file holds beyond what the store keeps.
    tracks::LeftOut leftOut;

    bool full() const { return rows.size() >= static_cast<std::size_t>(tracks::kTrackStoreRows); }
    bool tableFull() const { return trackCount >= static_cast<int>(tracks::kMaxTracks); }
    // Starts record `trackCount` for a track read from KML or GPX.
    tracks::TrackInfo& startTrack(const std::string& name);
    // Adds a row to the started track, its time shown `timeZoneHours` ahead
    // of UTC in the whole seconds the store keeps; a missing elevation, speed or heart rate leaves
    // its cell empty. Counted in leftOut when the store is full.
    void addPoint(const tracks::TrackPoint& point, int timeZoneHours);
    // Keeps the started track when it got rows; forgets it otherwise.
    void endTrack();
    // Sums the great-circle steps of the current track from its stored cells.
    void measureCurrentTrack();

  private:
    std::optional<tracks::PointTime> trackStart_;
};

// The largest values a point of a file may hold, in degrees and metres;
// beyond them a value is damaged, not a place.
inline constexpr double kMaxLatitude = 90;
inline constexpr double kMaxLongitude = 180;
inline constexpr double kMaxElevation = 100000;

// Why `text` is not a number from -`limit` to `limit`, naming it `what` (the
// latitude "91" is outside -90 to 90); empty when it is.
std::string outOfRange(const char* what, std::string_view text, double limit,
                       std::string_view separator = ".");

// The parts that are not empty, a line each: the messages of one read.
std::string joinedLines(const std::vector<std::string>& parts);

// The points a reader left out because they have no position (an empty
// "gx:coord" a phone writes at each pause, a "trkpt" without "lat"), counted,
// with the place of the first, so that one such point does not cost the file.
class SkippedPoints {
  public:
    // `place` is "path, line N" of the point left out.
    void add(const std::string& place);
    std::size_t count() const { return count_; }
    // "<place of the first>: N points without a position were left out."; empty for none.
    std::string message() const;

  private:
    std::size_t count_ = 0;
    std::string first_;
};

// How a file read went: Ok, or why not, for the message the user sees.
struct ReadStatus {
    enum class Kind {
        Ok,
        Missing,   // the file does not exist
        Unusable,  // not a file of that kind, or nothing usable in it
        NoRows,    // a track file whose body holds no row
        Damaged,   // not well-formed, or a value that is not a number
    };
    ReadStatus() = default;
    ReadStatus(Kind kind, std::string detail) : kind(kind), detail(std::move(detail)) {}

    Kind kind = Kind::Ok;
    std::string detail;  // names the file and what is wrong (with a line for XML)
    // What was left out of a file that was read all the same; empty when nothing was.
    std::string warning;

    bool ok() const { return kind == Kind::Ok; }
};

}  // namespace tramor::files
