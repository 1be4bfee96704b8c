#include "files/gpx.h"

#include <charconv>
#include <chrono>
#include <cmath>

#include "files/xml_text.h"
#include "form/number_text.h"
#include "tracks/cell_format.h"

namespace tramor::files {

namespace {

using namespace std::chrono;

// A cell's number as an xsd:decimal: its own text with "." as the decimal
// point when that is a plain decimal, otherwise the value with `decimals` places.
std::string gpxDecimal(const std::string& cell, std::string_view separator, int decimals) {
    std::string dotted = form::withDecimalPoint(cell, separator);
    const bool plain = !dotted.empty() &&
                       dotted.find_first_not_of("-.0123456789") == std::string::npos &&
                       form::parseCellNumber(dotted, ".");
    if (plain) {
        return dotted;
    }
    return form::formatFixed(form::parseCellNumber(cell, separator).value_or(0), decimals, ".");
}

void appendPadded(std::string& text, long long value, int width) {
    char digits[24];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    static_cast<void>(error);
    text.append(static_cast<std::size_t>(std::max<long>(width - (end - digits), 0)), '0');
    text.append(digits, end);
}

// An xsd:dateTime in UTC, zero-padded as GPX 1.1 requires.
std::string gpxTime(sys_seconds time) {
    const sys_days day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss clock{time - day};
    std::string text;
    text.reserve(20);
    appendPadded(text, static_cast<int>(date.year()), 4);
    text += '-';
    appendPadded(text, static_cast<unsigned>(date.month()), 2);
    text += '-';
    appendPadded(text, static_cast<unsigned>(date.day()), 2);
    text += 'T';
    appendPadded(text, clock.hours().count(), 2);
    text += ':';
    appendPadded(text, clock.minutes().count(), 2);
    text += ':';
    appendPadded(text, clock.seconds().count(), 2);
    text += 'Z';
    return text;
}

// Reads "2011-05-03T08:05:59.6Z" (padded or not), the seconds rounded to whole
// ones; empty when a part is not a number or out of its range (years 1 to 9999).
std::optional<sys_seconds> gpxTimeValue(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n')) {
        text.remove_prefix(1);
    }
    const auto year = form::takeWholeNumber(text, '-');
    const auto month = form::takeWholeNumber(text, '-');
    const auto day = form::takeWholeNumber(text, 'T');
    const auto hour = form::takeWholeNumber(text, ':');
    const auto minute = form::takeWholeNumber(text, ':');
    const std::size_t zone = text.find('Z');
    if (!year || !month || !day || !hour || !minute || zone == std::string_view::npos) {
        return std::nullopt;
    }
    const auto secondsValue = form::parseCellNumber(text.substr(0, zone), ".");
    if (!secondsValue || *year < 1 || *year > 9999) {
        return std::nullopt;
    }
    return tracks::calendarTime(*year, *month, *day, *hour, *minute, *secondsValue);
}

// Why a held point with a time and a position cannot be written as GPX;
// empty when it can.
std::string unwritable(const std::string& lat, const std::string& lng, const std::string& ele,
                       sys_seconds utc, std::string_view separator) {
    std::string wrong = outOfRange("latitude", lat, kMaxLatitude, separator);
    if (wrong.empty()) {
        wrong = outOfRange("longitude", lng, kMaxLongitude, separator);
    }
    if (wrong.empty()) {
        wrong = outOfRange("elevation", ele, kMaxElevation, separator);
    }
    const int year = static_cast<int>(year_month_day{floor<days>(utc)}.year());
    if (wrong.empty() && (year < 1 || year > 9999)) {
        wrong = "the year " + std::to_string(year) + " is outside 1 to 9999";
    }
    return wrong;
}

struct TrackPoint {
    double lat = 0;
    double lng = 0;
    std::optional<double> elevation;
    std::optional<sys_seconds> time;
};

// Reads one "trkpt"; returns what is wrong with it, empty when it is sound.
std::string readPoint(pugi::xml_node point, TrackPoint& read) {
    const char* lat = point.attribute("lat").value();
    const char* lng = point.attribute("lon").value();
    std::string wrong = outOfRange("latitude", lat, kMaxLatitude);
    if (wrong.empty()) {
        wrong = outOfRange("longitude", lng, kMaxLongitude);
    }
    const pugi::xml_node ele = point.child("ele");
    if (wrong.empty() && ele) {
        wrong = outOfRange("elevation", ele.child_value(), kMaxElevation);
    }
    const pugi::xml_node time = point.child("time");
    if (time) {
        read.time = gpxTimeValue(time.child_value());
        if (wrong.empty() && !read.time) {
            wrong = "the time \"" + std::string(time.child_value()) + "\" is not a valid time";
        }
    }
    if (!wrong.empty()) {
        return wrong;
    }
    read.lat = *form::parseCellNumber(lat, ".");
    read.lng = *form::parseCellNumber(lng, ".");
    if (ele) {
        read.elevation = form::parseCellNumber(ele.child_value(), ".");
    }
    return {};
}

// One "trkpt" element, filled anew for every point and printed by pugixml, so
// a long track is written without holding its whole document.
class PointElement {
  public:
    PointElement() {
        point_ = document_.append_child("trkpt");
        lat_ = point_.append_attribute("lat");
        lon_ = point_.append_attribute("lon");
        ele_ = point_.append_child("ele").append_child(pugi::node_pcdata);
        time_ = point_.append_child("time");
    }

    void print(std::ostream& out, const std::string& lat, const std::string& lon,
               const std::string& ele, sys_seconds time, std::string_view separator) {
        lat_.set_value(gpxDecimal(lat, separator, 5).c_str());
        lon_.set_value(gpxDecimal(lon, separator, 5).c_str());
        ele_.set_value(gpxDecimal(ele, separator, 1).c_str());
        time_.text().set(gpxTime(time).c_str());
        point_.print(out, "  ", pugi::format_default, pugi::encoding_utf8, 3);
    }

  private:
    pugi::xml_document document_;
    pugi::xml_node point_;
    pugi::xml_attribute lat_;
    pugi::xml_attribute lon_;
    pugi::xml_node ele_;
    pugi::xml_node time_;
};

void printName(std::ostream& out, const std::string& name, unsigned depth) {
    pugi::xml_document document;
    document.append_child("name").text().set(xmlSafeText(name).c_str());
    document.first_child().print(out, "  ", pugi::format_default, pugi::encoding_utf8, depth);
}

}  // namespace

std::string writeTrackGpx(std::ostream& out, const tracks::TrackWorkspace& store,
                          const form::StringGrid& gridTrackName, std::string_view separator,
                          int timeZoneHours) {
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\" "
           "creator=\"Tramor\">\n"
           "  <metadata>\n";
    printName(out, "Tramor", 2);
    out << "  </metadata>\n";
    PointElement point;
    const auto& cells = store.trackStore;
    for (int row = 1;
         row <= static_cast<int>(tracks::kMaxTracks) && !gridTrackName.cell(0, row).empty();
         ++row) {
        const tracks::TrackInfo& info = store.trackInfos[static_cast<std::size_t>(row - 1)];
        out << "  <trk>\n";
        printName(out, info.nameUtf8(), 2);
        out << "    <trkseg>\n";
        for (int r = info.firstRow; r < info.firstRow + info.pointCount; ++r) {
            if (cells.cell(0, r).empty()) {
                break;
            }
            const auto lat = form::parseCellNumber(cells.cell(1, r), separator);
            const auto lng = form::parseCellNumber(cells.cell(2, r), separator);
            const auto local = tracks::parsePointTime(cells.cell(0, r));
            if (!lat || !lng || !local) {
                return "Track \"" + info.nameUtf8() + "\", point " +
                       std::to_string(r - info.firstRow + 1) + ": \"" + cells.cell(0, r) +
                       "\", \"" + cells.cell(1, r) + "\", \"" + cells.cell(2, r) +
                       "\" is not a time and position.";
            }
            if (*lat == 0 || *lng == 0) {
                continue;
            }
            const sys_seconds utc = *local - hours(timeZoneHours);
            const std::string wrong =
                unwritable(cells.cell(1, r), cells.cell(2, r), cells.cell(3, r), utc, separator);
            if (!wrong.empty()) {
                return "Track \"" + info.nameUtf8() + "\", point " +
                       std::to_string(r - info.firstRow + 1) + ": " + wrong + ".";
            }
            point.print(out, cells.cell(1, r), cells.cell(2, r), cells.cell(3, r), utc, separator);
        }
        out << "    </trkseg>\n"
               "  </trk>\n";
    }
    out << "</gpx>\n";
    return {};
}

TrackGpxRead readTrackGpx(const std::string& path, const pugi::xml_document& doc,
                          int timeZoneHours) {
    TrackGpxRead read;
    const pugi::xml_node root = doc.child("gpx");
    if (!root) {
        read.status = {ReadStatus::Kind::Unusable, path + " is not a GPX file."};
        return read;
    }
    TrackSet& set = read.tracks;
    std::size_t points = 0;
    for (pugi::xml_node trk : root.children("trk")) {
        for ([[maybe_unused]] pugi::xml_node point : trk.child("trkseg").children("trkpt")) {
            ++points;
        }
    }
    set.rows.reserve(std::min<std::size_t>(points, tracks::kTrackStoreRows));
    for (pugi::xml_node trk : root.children("trk")) {
        const auto trackPoints = trk.child("trkseg").children("trkpt");
        if (set.tableFull() || set.full()) {
            if (trackPoints.begin() != trackPoints.end()) {
                ++set.leftOut.tracks;
            }
            continue;
        }
        const pugi::xml_node name = trk.child("name");
        tracks::TrackInfo& info = set.startTrack(name ? name.child_value() : "");
        std::optional<sys_seconds> first;
        for (pugi::xml_node point : trackPoints) {
            if (set.full()) {
                ++set.leftOut.points;
                continue;
            }
            TrackPoint value;
            if (const std::string wrong = readPoint(point, value); !wrong.empty()) {
                read.status = {ReadStatus::Kind::Damaged,
                               placeOf(path, point) + ": track " +
                                   std::to_string(set.trackCount + 1) + ", point " +
                                   std::to_string(set.rows.size() - info.firstRow + 1) + ": " +
                                   wrong + "."};
                return read;
            }
            const auto& time = value.time;
            std::string timeText(tracks::kNoPointTime);
            if (time) {
                if (!first) {
                    first = time;
                } else {
                    info.durationSeconds = static_cast<std::uint32_t>(
                        std::max<long long>((*time - *first).count(), 0));
                }
                timeText = tracks::formatPointTime(*time + hours(timeZoneHours));
                timeText.erase(timeText.find("  "), 1);
            }
            set.rows.push_back({timeText, form::formatFixed(value.lat, 5, "."),
                                form::formatFixed(value.lng, 5, "."),
                                value.elevation ? form::formatFixed(*value.elevation, 1, ".") : "0",
                                "0", "0"});
        }
        set.endTrack();
    }
    if (set.trackCount == 0) {
        read.status = {ReadStatus::Kind::Unusable, path + " holds no track with points."};
    }
    return read;
}

}  // namespace tramor::files
