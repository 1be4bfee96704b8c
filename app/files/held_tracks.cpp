#include "files/held_tracks.h"

#include <algorithm>

#include "files/xml_time.h"
#include "form/number_text.h"
#include "tracks/cell_format.h"

namespace tramor::files {

namespace {

using namespace std::chrono;

// The number of an optional cell: empty for an empty cell (and for a heart
// rate of 0, which the device records when no belt was worn).
std::optional<double> optionalNumber(const std::string& cell, std::string_view separator,
                                     bool zeroIsNone) {
    const auto value = form::parseCellNumber(cell, separator);
    if (!value || (zeroIsNone && *value == 0)) {
        return std::nullopt;
    }
    return value;
}

// Reads the point of a row, whose cell `c` is `cell(c)`, into `point`;
// returns what is wrong with it.
template <typename Cell>
std::string heldPoint(Cell cell, std::string_view separator, int timeZoneHours, FilePoint& point) {
    const std::string& time = cell(0);
    const auto lat = form::parseCellNumber(cell(1), separator);
    const auto lng = form::parseCellNumber(cell(2), separator);
    const auto local = time == tracks::kNoPointTime ? std::optional<sys_seconds>(sys_seconds{})
                                                    : tracks::parsePointTime(time);
    if (!lat || !lng || !local) {
        return "\"" + time + "\", \"" + cell(1) + "\", \"" + cell(2) +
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
    point = FilePoint{};
    point.latitude = *lat;
    point.longitude = *lng;
    if (time != tracks::kNoPointTime) {
        point.time = *local - hours(timeZoneHours);
        if (!xmlWritableYear(*point.time)) {
            const auto year = year_month_day{floor<days>(*point.time)}.year();
            return "the year " + std::to_string(static_cast<int>(year)) + " is outside 1 to 9999";
        }
    }
    point.elevation = optionalNumber(cell(3), separator, false);
    point.speedKmh = optionalNumber(cell(4), separator, false);
    point.heartRate = optionalNumber(cell(5), separator, true);
    return {};
}

// Hands `count` rows from `first` on, whose cell `c` of row `r` is
// `cell(c, r)`, to the sink as one track; a row with an empty time ends it.
template <typename Cell>
std::string writeRows(Cell cell, const std::string& name, int first, int count,
                      std::string_view separator, int timeZoneHours, TrackSink& sink) {
    sink.beginTrack(name);
    for (int r = first; r < first + count; ++r) {
        if (cell(0, r).empty()) {
            break;
        }
        FilePoint point;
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

}  // namespace

std::string writeHeldTracks(const tracks::TrackWorkspace& store,
                            const form::StringGrid& gridTrackName, std::string_view separator,
                            int timeZoneHours, TrackSink& sink) {
    const auto cell = [&cells = store.trackStore](int c, int r) -> const std::string& {
        return cells.cell(c, r);
    };
    for (int row = 1;
         row <= static_cast<int>(tracks::kMaxTracks) && !gridTrackName.cell(0, row).empty();
         ++row) {
        const tracks::TrackInfo& info = store.trackInfos[static_cast<std::size_t>(row - 1)];
        if (std::string wrong = writeRows(cell, info.nameUtf8(), info.firstRow, info.pointCount,
                                          separator, timeZoneHours, sink);
            !wrong.empty()) {
            return wrong;
        }
    }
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
        if (std::string wrong =
                writeRows(cell, info.nameUtf8(), info.firstRow, count, ".", timeZoneHours, sink);
            !wrong.empty()) {
            return wrong;
        }
    }
    return {};
}

}  // namespace tramor::files
