/*
 * Builds and runs scripts on the POI page so that its markers match the rows of gridPoi. DrawPois
 * replaces every marker with one per row and stores each in the page's `markers` array at the
 * row's number minus one. A click, a delete or a clear then reaches a marker through that same
 * index. Delete also shifts the array so that the index still matches the grid. Titles enter the
 * scripts only through scriptString, and poiCount is kept equal to the number of rows that were
 * given a marker slot.
 */
#include "map/poi_editor.h"

#include "form/number_text.h"
#include "map/script_text.h"

namespace tramor::map {

namespace {

// A cell that is not a number, or whose number is outside the table, falls back to index 0. For
// example, "5" gives 5 ("airports"), while "18", "-1" and "abc" all give 0 ("dollar").
std::size_t symbolIndex(std::string_view typeCell) {
    const auto type = form::parseCellInteger(typeCell).value_or(0);
    return type >= 0 && type < static_cast<std::int64_t>(poiSymbolNames.size())
               ? static_cast<std::size_t>(type)
               : 0;
}

}  // namespace

std::string_view poiSymbolName(std::string_view typeCell) {
    return poiSymbolNames[symbolIndex(typeCell)];
}

// One index picks both the title and the picture, so the two always belong to the same type.
std::optional<form::StringGrid::ShownCell> shownPoiSymbol(std::string_view typeCell) {
    if (typeCell.empty()) {
        return std::nullopt;
    }
    const std::size_t index = symbolIndex(typeCell);
    return form::StringGrid::ShownCell{std::string(records::kPoiSymbolTitles[index]),
                                       std::string(poiSymbolNames[index])};
}

void PoiEditor::DrawPois() {
    form::StringGrid& grid = gridPoi();
    // An empty latitude in row 1 means there are no POIs, so the markers already on the page stay
    // as they are.
    if (grid.cell(1, 1).empty()) {
        return;
    }
    bridge_.clearPoiMarkers();
    // Centres the map on the first POI at zoom 13 before any markers are added.
    bridge_.CenterMap(page(), grid.cell(1, 1), "13", grid.cell(2, 1));
    std::string script = "var marker ; ";
    // Drawing stops at the first row with an empty name, even if later rows hold POIs.
    for (int i = 1; i < grid.rowCount() && !grid.cell(0, i).empty(); ++i) {
        const auto at = bridge_.scriptPosition(grid.cell(1, i), grid.cell(2, i), true, i == 1);
        // A row whose position cannot be put into a script gets no marker, and its slot in
        // `markers` is left unset.
        if (!at) {
            continue;
        }
        script += "var marker = new google.maps.Marker({position: ( new google.maps.LatLng(" +
                  at->latitude + "," + at->longitude +
                  ")), map: map, icon: " + std::string(poiSymbolName(grid.cell(3, i))) + "});";
        script += "marker.setTitle(" + scriptString(grid.cell(0, i)) + ");marker.setMap(map);";
        // The slot is the grid row minus one, which gridPoiClick and menuDeletePoiClick depend on.
        script += "markers[" + std::to_string(i - 1) + "]=marker;";
    }
    bridge_.RunPageScript(page(), script);
}

void PoiEditor::gridPoiClick() {
    form::StringGrid& grid = gridPoi();
    const int row = grid.row();
    // Row 0 is the header, and a row without a latitude has no marker to show.
    if (row < 1 || grid.cell(1, row).empty()) {
        return;
    }
    const auto at = bridge_.scriptPosition(grid.cell(1, row), grid.cell(2, row), false, false);
    if (!at) {
        return;
    }
    // Centres on the POI at zoom 18 and sets its marker's title again from the name cell.
    bridge_.RunPageScript(page(), " var marker ; map.setCenter(new google.maps.LatLng(" +
                                      at->latitude + "," + at->longitude + "));map.setZoom(18);" +
                                      "markers[" + std::to_string(row - 1) + "].setTitle(" +
                                      scriptString(grid.cell(0, row)) + ");");
}

void PoiEditor::menuDeletePoiClick() {
    form::StringGrid& grid = gridPoi();
    const int row = grid.row();
    if (row < 1 || grid.cell(0, row).empty()) {
        return;
    }
    const std::string index = std::to_string(row - 1);
    // Hides the marker, moves each later entry down one place and shortens the array. For example,
    // deleting row 3 of 5 hides markers[2], moves markers[3..4] into [2..3] and leaves a length of
    // 4, matching the grid after removeRows.
    bridge_.RunPageScript(page(), "var marker ;marker = markers[" + index +
                                      "];marker.setMap(null);for(var i = " + index +
                                      " ; i<markers.length-1; i++)\t{markers[i] = markers[i+1];}"
                                      "markers[markers.length-1]=null;"
                                      "markers.length = markers.length-1;");
    grid.removeRows(row, 1);
    --pois_.poiCount;
}

void PoiEditor::menuClearAllClick() {
    // Hides markers 0 to poiCount − 1 only when there are some, but the grid and the count are
    // cleared in every case.
    if (pois_.poiCount != 0) {
        std::string script = "var marker ;";
        for (int i = 0; i < pois_.poiCount; ++i) {
            script += "marker = markers[" + std::to_string(i) + "];marker.setMap(null);";
        }
        script += "markers.length = 0;";
        bridge_.RunPageScript(page(), script);
    }
    pois_.ClearPoiGrid();
    pois_.poiCount = 0;
}

}  // namespace tramor::map
