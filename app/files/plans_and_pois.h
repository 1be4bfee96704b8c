#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/track_set.h"
#include "form/string_grid.h"
#include "records/plan_store.h"
#include "records/poi_records.h"

namespace tramor::files {

// One point of a plan, as GPX routes and KML lines carry it.
struct PlanPoint {
    std::string name;  // empty when the file gives none
    double latitude = 0;
    double longitude = 0;
};

// A plan read from a file: its title and up to 50 rows of (point name,
// latitude, longitude) as the plan grids hold them.
struct StagedPlan {
    std::string title;
    std::vector<std::array<std::string, 3>> rows;
};

// The plans read from a file, kept apart until the whole file has been read.
struct PlanSet {
    explicit PlanSet(int room) : room(room) {}

    // Takes a plan when there is room: its title and point names cut to what
    // a plan keeps, more than 50 points thinned to the 50 that keep its shape
    // (the first and the last always, named points before unnamed ones),
    // points without a name named by their place in the line.
    void add(const std::string& title, const std::vector<PlanPoint>& points);

    int room;
    std::vector<StagedPlan> plans;
    // What the plans held cannot keep: plans beyond `room`, plans of more
    // points than a plan holds (thinned to fit) with the points they lost,
    // and names cut to fit.
    int plansLeftOut = 0;
    int plansThinned = 0;
    int pointsLeftOut = 0;
    int namesShortened = 0;
};

struct PlanRead {
    ReadStatus status;
    PlanSet plans;
};

// Tells the user what of the plans in `path` was left out, thinned or cut; empty when nothing.
std::string planSetMessage(const PlanSet& set, const std::string& path);

// A plan the program holds, for the writers; points at 0,0 are left out.
struct HeldPlan {
    std::string title;
    std::vector<PlanPoint> points;
};
// The plans of the list, or the one shown plan when the device keeps one
// plan (named "Plan0", as a list would name it). Empty with `error` set
// when a point's position is not a number.
std::vector<HeldPlan> heldPlans(records::PlanStore& plans, std::string_view separator,
                                std::string& error);

// One POI as GPX waypoints and KML points carry it.
struct FilePoi {
    std::optional<std::chrono::sys_seconds> time;  // UTC
    double latitude = 0;
    double longitude = 0;
    std::optional<double> elevation;
    std::optional<int> type;  // 0 to 17
    std::string name;
};

// The type of a POI from a file that names none: the plain dot.
inline constexpr int kPlainPoiType = 2;

// The POIs read from a file, as rows of gridPoi with the names they have.
struct PoiSet {
    // Takes a POI while there is room; one without a time gets `readAt`.
    void add(const FilePoi& poi, int timeZoneHours, std::chrono::sys_seconds readAt);

    std::vector<records::PoiRow> rows;
    bool withAltitude = false;
    int leftOut = 0;
    int untimed = 0;
};

struct PoiRead {
    ReadStatus status;
    PoiSet pois;
};

// Tells the user how many POIs of gridPoi have a name that the device's POI
// records written to `path` (a .wpt file) cannot hold; empty when none has.
std::string poiNamesLeftOutMessage(const form::StringGrid& gridPoi, const std::string& path);

// Tells the user what of the POIs in `path` was left out or given a time; empty when nothing.
std::string poiSetMessage(const PoiSet& set, const std::string& path);

// The POIs of gridPoi, for the writers: times shown `timeZoneHours` ahead of
// UTC, each named by the name a file gave it or else by its time as shown.
// Empty with `error` set when a cell is not a value.
std::vector<FilePoi> heldPois(const form::StringGrid& gridPoi, std::string_view separator,
                              int timeZoneHours, std::string& error);

// The type a file names for a POI: a number 0 to 17, or a symbol's title.
std::optional<int> poiTypeNamed(std::string_view text);

}  // namespace tramor::files
