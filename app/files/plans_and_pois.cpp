#include "files/plans_and_pois.h"

#include <algorithm>

#include "files/file_io.h"
#include "form/ascii_case.h"
#include "form/number_text.h"
#include "form/utf.h"
#include "records/plan_image.h"
#include "tracks/cell_format.h"
#include "tracks/shape_keeping.h"

namespace tramor::files {

namespace {

// The name cut to what a multi-plan record keeps; counts a cut in `cuts`.
std::string keptName(const std::string& name, int& cuts) {
    // The name is cut by UTF-16 length and converted back, so any difference from the input counts
    // as one cut.
    std::string kept = form::utf16ToUtf8(form::truncatedUtf16(name, records::kMultiPlanNameLength));
    if (kept != name) {
        ++cuts;
    }
    return kept;
}

// The points of a plan that fit in one: all of a short plan; of a longer one
// the first, the last and those that keep its shape, named points (turns
// the user placed) before unnamed ones.
std::vector<std::size_t> keptPlanPoints(const std::vector<PlanPoint>& points) {
    std::vector<tracks::ShapePoint> line;
    line.reserve(points.size());
    for (const PlanPoint& point : points) {
        // Named points are flagged so that pointsKeepingShape, which returns indices into
        // `points`, can prefer them when thinning.
        line.push_back({point.latitude, point.longitude, !point.name.empty()});
    }
    return tracks::pointsKeepingShape(line, records::kMaxPlanPoints);
}

// The name a file gave a POI, kept beside the POI; a name that is a time as
// the POI grid shows it (as the files of older versions name every POI) is
// no name.
std::string keptPoiName(const std::string& name) {
    // Dropping time-like names undoes heldPois, which names an unnamed POI by its shown time, so a
    // POI that is written and then read back does not take its time as a name.
    return records::parsePoiTime(name) ? std::string() : name;
}

HeldPlan heldPlan(const std::string& title, const form::StringGrid& grid, int count,
                  std::string_view separator, std::string& error) {
    HeldPlan plan{title, {}};
    // Reads grid rows 1 to `count` and stops early at the first empty name.
    for (int r = 1; r <= count && !grid.cell(0, r).empty(); ++r) {
        const auto lat = form::parseCellNumber(grid.cell(1, r), separator);
        const auto lng = form::parseCellNumber(grid.cell(2, r), separator);
        if (!lat || !lng) {
            error = "Plan \"" + title + "\", point " + std::to_string(r) + " (\"" +
                    grid.cell(0, r) + "\") has a position that is not a number: \"" +
                    grid.cell(1, r) + "\", \"" + grid.cell(2, r) + "\".";
            // The partly filled plan is returned with `error` set; heldPlans then discards
            // everything it gathered.
            return plan;
        }
        // A point at exactly 0,0 is treated as empty and left out.
        if (*lat != 0 || *lng != 0) {
            plan.points.push_back({grid.cell(0, r), *lat, *lng});
        }
    }
    return plan;
}

}  // namespace

void PlanSet::add(const std::string& title, const std::vector<PlanPoint>& points) {
    // The room check comes first, so every plan beyond `room` is counted as left out, even an
    // empty one. Empty plans that fit are skipped silently.
    if (static_cast<int>(plans.size()) >= room) {
        ++plansLeftOut;
        return;
    }
    if (points.empty()) {
        return;
    }
    StagedPlan plan;
    plan.title = keptName(title, namesShortened);
    const std::vector<std::size_t> kept = keptPlanPoints(points);
    if (kept.size() < points.size()) {
        ++plansThinned;
        pointsLeftOut += static_cast<int>(points.size() - kept.size());
    }
    for (const std::size_t i : kept) {
        const PlanPoint& point = points[i];
        // An unnamed point is named by its 0-based index in the original line, not in the thinned
        // one, so thinning leaves gaps such as "0", "7", "12".
        const std::string name =
            point.name.empty() ? std::to_string(i) : keptName(point.name, namesShortened);
        // Coordinates are written with five decimals and a "." separator, whatever separator the
        // grids use.
        plan.rows.push_back({name, form::formatFixed(point.latitude, 5, "."),
                             form::formatFixed(point.longitude, 5, ".")});
    }
    plans.push_back(std::move(plan));
}

std::string planSetMessage(const PlanSet& set, const std::string& path) {
    std::vector<std::string> parts;
    if (set.plansLeftOut != 0) {
        parts.push_back(records::plansLeftOutMessage(set.plansLeftOut, path));
    }
    if (set.plansThinned != 0) {
        parts.push_back(std::to_string(set.plansThinned) + " plan(s) had more than " +
                        std::to_string(records::kMaxPlanPoints) +
                        " points: " + std::to_string(set.pointsLeftOut) +
                        " point(s) were left out, keeping the first, the last and those that "
                        "best keep the shape, named points before unnamed ones.");
    }
    if (set.namesShortened != 0) {
        parts.push_back(std::to_string(set.namesShortened) + " plan or point name(s) were cut to " +
                        std::to_string(records::kMultiPlanNameLength) + " characters.");
    }
    // Each non-zero counter adds one sentence; when all are zero, the joined text is empty.
    return joinedLines(parts);
}

std::vector<HeldPlan> heldPlans(records::PlanStore& plans, std::string_view separator,
                                std::string& error) {
    std::vector<HeldPlan> held;
    // A device that keeps one plan shows it without the list (which is then
    // hidden and not the plan held).
    if (!plans.views().gridPlanName.enabled()) {
        if (plans.planPointCount > 0) {
            held.push_back(
                heldPlan("Plan0", plans.views().gridPlan, plans.planPointCount, separator, error));
        }
    } else {
        // The list is read in order and stops at the first empty title, after kMaxPlans, or after
        // the first plan that sets `error`.
        for (int plan = 0;
             plan < records::kMaxPlans && !plans.listTitle(plan).empty() && error.empty(); ++plan) {
            held.push_back(heldPlan(plans.listTitle(plan), plans.store(plan),
                                    plans.planInfos[static_cast<std::size_t>(plan)].points(),
                                    separator, error));
        }
    }
    // Any error leaves no plans, so writers never get a partial list.
    if (!error.empty()) {
        held.clear();
    }
    return held;
}

void PoiSet::add(const FilePoi& poi, int timeZoneHours, std::chrono::sys_seconds readAt) {
    // A POI over kMaxPois is only counted; it is not timed or checked for altitude.
    if (rows.size() >= static_cast<std::size_t>(records::kMaxPois)) {
        ++leftOut;
        return;
    }
    if (!poi.time) {
        ++untimed;
    }
    // The shown time is the UTC time moved ahead by the zone. For example, 12:00 UTC with
    // timeZoneHours 2 is shown as 14:00, and a POI without a time shows readAt moved the same way.
    const auto shown = poi.time.value_or(readAt) + std::chrono::hours(timeZoneHours);
    // One POI with an elevation is enough to mark the whole set as having altitudes.
    if (poi.elevation) {
        withAltitude = true;
    }
    rows.push_back(
        {records::poiTimeText(records::poiTimeAt(shown)), form::formatFixed(poi.latitude, 5, "."),
         form::formatFixed(poi.longitude, 5, "."), std::to_string(poi.type.value_or(kPlainPoiType)),
         poi.elevation ? form::formatFixed(*poi.elevation, 1, ".") : "", keptPoiName(poi.name)});
}

std::string poiNamesLeftOutMessage(const form::StringGrid& gridPoi, const std::string& path) {
    int named = 0;
    // Counts rows from 1 up to the first empty time cell that have something in the name column.
    for (int row = 1; row < gridPoi.rowCount() && !gridPoi.cell(0, row).empty(); ++row) {
        named += gridPoi.cell(records::kPoiNameColumn, row).empty() ? 0 : 1;
    }
    if (named == 0) {
        return {};
    }
    return std::to_string(named) + " POI name(s) were left out of " + path +
           ": the device's POI records hold a time, a position, a symbol and an altitude but "
           "no name. GPX and KML files keep the names.";
}

std::string poiSetMessage(const PoiSet& set, const std::string& path) {
    std::vector<std::string> parts;
    if (set.leftOut != 0) {
        parts.push_back(std::to_string(set.leftOut) + " POI(s) of " + path +
                        " were left out: the POI list holds " + std::to_string(records::kMaxPois) +
                        ".");
    }
    if (set.untimed != 0) {
        parts.push_back(std::to_string(set.untimed) +
                        " POI(s) had no time and were given the time they were read.");
    }
    return joinedLines(parts);
}

std::vector<FilePoi> heldPois(const form::StringGrid& grid, std::string_view separator,
                              int timeZoneHours, std::string& error) {
    std::vector<FilePoi> pois;
    // Rows are read from 1 up to the first empty time cell. Time, position and type must parse,
    // and the first failure ends the read with an empty result.
    for (int row = 1; row < grid.rowCount() && !grid.cell(0, row).empty(); ++row) {
        const std::string where = "POI " + std::to_string(row);
        const auto shown = records::parsePoiTime(grid.cell(0, row));
        const auto instant = shown ? records::poiInstant(*shown) : std::nullopt;
        const auto lat = form::parseCellNumber(grid.cell(1, row), separator);
        const auto lng = form::parseCellNumber(grid.cell(2, row), separator);
        const auto type = form::parseCellInteger(grid.cell(3, row));
        if (!instant) {
            error =
                where + " has a time that is not a date and time: \"" + grid.cell(0, row) + "\".";
        } else if (!lat || !lng) {
            error = where + " has a position that is not a number: \"" + grid.cell(1, row) +
                    "\", \"" + grid.cell(2, row) + "\".";
        } else if (!type) {
            error = where + " has a type that is not a number: \"" + grid.cell(3, row) + "\".";
        }
        if (!error.empty()) {
            return {};
        }
        FilePoi poi;
        // This undoes the shift in PoiSet::add: a time shown as 14:00 with timeZoneHours 2 becomes
        // 12:00 UTC.
        poi.time = *instant - std::chrono::hours(timeZoneHours);
        poi.latitude = *lat;
        poi.longitude = *lng;
        // An elevation that does not parse is not an error; the POI simply has no elevation.
        poi.elevation = form::parseCellNumber(grid.cell(4, row), separator);
        poi.type = static_cast<int>(*type);
        // A POI without a name of its own is named by its time as shown.
        const std::string& name = grid.cell(records::kPoiNameColumn, row);
        poi.name = name.empty() ? grid.cell(0, row) : name;
        pois.push_back(std::move(poi));
    }
    return pois;
}

std::optional<int> poiTypeNamed(std::string_view text) {
    // A number is taken as a type only within 0 to kPoiTypes - 1. Any other text, including "-1",
    // is looked up among the symbol titles.
    if (const auto number = form::parseCellInteger(text);
        number && *number >= 0 && *number < records::kPoiTypes) {
        return static_cast<int>(*number);
    }
    const auto same = [text](std::string_view title) {
        return form::sameIgnoringCase(title, text);
    };
    const auto found =
        std::find_if(records::kPoiSymbolTitles.begin(), records::kPoiSymbolTitles.end(), same);
    if (found == records::kPoiSymbolTitles.end()) {
        return std::nullopt;
    }
    // The position of the matching title in kPoiSymbolTitles is the type, and the comparison
    // ignores ASCII case.
    return static_cast<int>(found - records::kPoiSymbolTitles.begin());
}

}  // namespace tramor::files
