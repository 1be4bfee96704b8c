#include "files/held_tracks.h"

#include <algorithm>

#include "files/xml_time.h"
#include "tracks/held_row.h"

namespace tramor::files {

namespace {

using namespace std::chrono;

// Reads the point of a row, whose cell `c` is `cell(c)`, into `point`;
// returns what is wrong with it.
template <typename Cell>
std::string heldPoint(Cell cell, std::string_view separator, int timeZoneHours,
                      tracks::TrackPoint& point) {
    const tracks::HeldRow row =
        tracks::readHeldRow({cell(0), cell(1), cell(2), cell(3), cell(4), cell(5)}, separator);
    if (!row.readable()) {
        return "\"" + cell(0) + "\", \"" + cell(1) + "\", \"" + cell(2) +
               "\" is not a time and position";
    }
    std::string wrong = outOfRange("latitude", cell(1), kMaxLatitude, separator);
    if (wrong.empty()) {
        wrong = outOfRange("longitude", cell(2), kMaxLongitude, separator);
    }
    if (wrong.empty() && !cell(3).empty()) {
        wrong = outOfRange("elevation", cell(3), kMaxElevation, separator);
    }
    if (!wrong.empty()) {
        return wrong;
    }
    point = tracks::TrackPoint{};
    point.latitude = *row.latitude;
    point.longitude = *row.longitude;
    if (row.timed) {
        point.time = *row.shownTime - hours(timeZoneHours);
        if (!xmlWritableYear(*point.time)) {
            const auto year = year_month_day{floor<days>(*point.time)}.year();
            return "the year " + std::to_string(static_cast<int>(year)) + " is outside 1 to 9999";
        }
    }
    point.elevation = row.elevation;
    point.speedKmh = row.speedKmh;
    // A heart rate of 0 is what the device records when no belt was worn.
    if (row.heartRate && *row.heartRate != 0) {
        point.heartRate = row.heartRate;
    }
    return {};
}

// Hands `count` rows from `first` on, whose cell `c` of row `r` is
// `cell(c, r)`, to the sink as one track; a row with an empty time ends it.
template <typename Cell>
std::string writeRows(Cell cell, const tracks::TrackInfo& info, int count,
                      std::string_view separator, int timeZoneHours, TrackSink& sink) {
    const std::string name = info.nameUtf8();
    const int first = info.firstRow;
    sink.beginTrack(name);
    sink.trackColour(info.colour);
    for (int r = first; r < first + count; ++r) {
        if (cell(0, r).empty()) {
            break;
        }
        tracks::TrackPoint point;
        const auto rowCell = [&cell, r](int c) -> const std::string& { return cell(c, r); };
        if (const std::string wrong = heldPoint(rowCell, separator, timeZoneHours, point);
            !wrong.empty()) {
            return "Track \"" + name + "\", point " + std::to_string(r - first + 1) + ": " + wrong +
                   ".";
        }
        if (point.hasPosition()) {
            sink.point(point);
        }
    }
    sink.endTrack();
    return {};
}

// Hands the points a file gave for store tracks to a sink, joining the
// segments of one track of the file again.
class FileTrackJoin {
  public:
    explicit FileTrackJoin(TrackSink& sink) : sink_(sink) {}

    // Hands over `points`, the points of store track `track`, described by
    // `info`: within the open track when they continue it.
    void segment(const FilePointTracks& filePoints, int track, const tracks::TrackInfo& info,
                 std::span<const tracks::TrackPoint> points) {
        const bool continues = open_ && filePoints.continuesPrevious(track) &&
                               info.nameUtf8() == name_ && info.colour == colour_;
        if (!continues) {
            close();
            name_ = info.nameUtf8();
            colour_ = info.colour;
            sink_.beginTrack(name_);
            sink_.trackColour(colour_);
            open_ = true;
        }
        bool breakBefore = continues;
        for (const tracks::TrackPoint& given : points) {
            if (given.hasPosition()) {
                tracks::TrackPoint point = given;
                point.startsSegment = breakBefore;
                breakBefore = false;
                sink_.point(point);
            }
        }
    }
    void close() {
        if (open_) {
            sink_.endTrack();
            open_ = false;
        }
    }

  private:
    TrackSink& sink_;
    bool open_ = false;
    std::string name_;
    std::int32_t colour_ = 0;
};

}  // namespace

std::string writeHeldTracks(const tracks::TrackWorkspace& store,
                            const form::StringGrid& gridTrackName, std::string_view separator,
                            int timeZoneHours, const FilePointTracks& filePoints, TrackSink& sink) {
    const auto cell = [&cells = store.trackStore](int c, int r) -> const std::string& {
        return cells.cell(c, r);
    };
    FileTrackJoin join(sink);
    for (int row = 1;
         row <= static_cast<int>(tracks::kMaxTracks) && !gridTrackName.cell(0, row).empty();
         ++row) {
        const tracks::TrackInfo& info = store.trackInfos[static_cast<std::size_t>(row - 1)];
        if (const auto points = filePoints.segmentPoints(row - 1, info.pointCount);
            !points.empty()) {
            join.segment(filePoints, row - 1, info, points);
            continue;
        }
        join.close();
        if (std::string wrong =
                writeRows(cell, info, info.pointCount, separator, timeZoneHours, sink);
            !wrong.empty()) {
            return wrong;
        }
    }
    join.close();
    return {};
}

std::string writeTrackSet(const TrackSet& set, int timeZoneHours, TrackSink& sink) {
    const auto cell = [&rows = set.rows](int c, int r) -> const std::string& {
        return rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
    };
    // The listed tracks, as the store lists them: the records up to the first without a name.
    for (const tracks::TrackInfo& info : set.infos) {
        if (info.nameUtf8().empty()) {
            break;
        }
        const int count =
            std::clamp<int>(static_cast<int>(set.rows.size()) - info.firstRow, 0, info.pointCount);
        if (std::string wrong = writeRows(cell, info, count, ".", timeZoneHours, sink);
            !wrong.empty()) {
            return wrong;
        }
    }
    return {};
}

}  // namespace tramor::files
