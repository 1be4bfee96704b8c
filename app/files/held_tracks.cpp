#include "files/held_tracks.h"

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

// Reads row `r` of the store into `point`; returns what is wrong with it.
std::string heldPoint(const form::StringGrid& cells, int r, std::string_view separator,
                      int timeZoneHours, FilePoint& point) {
    const std::string& time = cells.cell(0, r);
    const auto lat = form::parseCellNumber(cells.cell(1, r), separator);
    const auto lng = form::parseCellNumber(cells.cell(2, r), separator);
    const auto local = time == tracks::kNoPointTime ? std::optional<sys_seconds>(sys_seconds{})
                                                    : tracks::parsePointTime(time);
    if (!lat || !lng || !local) {
        return "\"" + time + "\", \"" + cells.cell(1, r) + "\", \"" + cells.cell(2, r) +
               "\" is not a time and position";
    }
    std::string wrong = outOfRange("latitude", cells.cell(1, r), kMaxLatitude, separator);
    if (wrong.empty()) {
        wrong = outOfRange("longitude", cells.cell(2, r), kMaxLongitude, separator);
    }
    if (wrong.empty() && !cells.cell(3, r).empty()) {
        wrong = outOfRange("elevation", cells.cell(3, r), kMaxElevation, separator);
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
    point.elevation = optionalNumber(cells.cell(3, r), separator, false);
    point.speedKmh = optionalNumber(cells.cell(4, r), separator, false);
    point.heartRate = optionalNumber(cells.cell(5, r), separator, true);
    return {};
}

}  // namespace

std::string writeHeldTracks(const tracks::TrackWorkspace& store,
                            const form::StringGrid& gridTrackName, std::string_view separator,
                            int timeZoneHours, HeldTrackWriter& writer) {
    const auto& cells = store.trackStore;
    for (int row = 1;
         row <= static_cast<int>(tracks::kMaxTracks) && !gridTrackName.cell(0, row).empty();
         ++row) {
        const tracks::TrackInfo& info = store.trackInfos[static_cast<std::size_t>(row - 1)];
        writer.beginTrack(info);
        for (int r = info.firstRow; r < info.firstRow + info.pointCount; ++r) {
            if (cells.cell(0, r).empty()) {
                break;
            }
            FilePoint point;
            if (const std::string wrong = heldPoint(cells, r, separator, timeZoneHours, point);
                !wrong.empty()) {
                return "Track \"" + info.nameUtf8() + "\", point " +
                       std::to_string(r - info.firstRow + 1) + ": " + wrong + ".";
            }
            if (point.hasPosition()) {
                writer.point(point);
            }
        }
        writer.endTrack();
    }
    return {};
}

}  // namespace tramor::files
