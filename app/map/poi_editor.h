#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "map/page_bridge.h"
#include "records/poi_records.h"

namespace tramor::map {

// The POI page's marker image of each POI type.
inline constexpr std::array<std::string_view, 18> poiSymbolNames = {
    "dollar",      "grocery",      "shaded_dot",     "phone",       "movies", "airports",
    "rail",        "gas_stations", "ranger_station", "police",      "coffee", "bus",
    "cross_hairs", "mechanic",     "hospitals",      "post_office", "dining", "homegardenbusiness"};

// The column of gridPoi that holds each POI's type.
inline constexpr int kPoiTypeColumn = 3;

// The symbol of a type; types outside 0..17 are drawn as type 0.
std::string_view poiSymbolName(std::string_view typeCell);

// The POI grid's symbol cell as shown: the symbol's picture and title; nothing
// for an empty cell.
std::optional<form::StringGrid::ShownCell> shownPoiSymbol(std::string_view typeCell);

// The POI page: typed markers for the rows of gridPoi.
class PoiEditor {
  public:
    PoiEditor(records::PoiStore& pois, PageBridge& bridge) : pois_(pois), bridge_(bridge) {}

    void DrawPois();
    void gridPoiClick();
    void menuDeletePoiClick();
    void menuClearAllClick();

  private:
    form::WebBrowser& page() { return bridge_.views().webPoi; }
    form::StringGrid& gridPoi() { return pois_.views().gridPoi; }

    records::PoiStore& pois_;
    PageBridge& bridge_;
};

}  // namespace tramor::map
