/*
 * Keeps the shown plan, the plan list and the Plan page's markers in step. gridPlan holds the
 * shown plan from row 1, with title, latitude and longitude in columns 0 to 2. plans_.store(i)
 * keeps a copy of each plan listed in gridPlanName. DrawPlan turns grid rows into markers.
 * PlanSync reads the markers back after edits on the page, rebuilds the grid through
 * AppendPlanPoint and stores it with SavePlanToStore. The menu handlers move list names, planInfos
 * and stores together.
 */
#include "map/plan_editor.h"

#include <algorithm>

#include "map/script_text.h"
#include "tracks/cell_format.h"

namespace tramor::map {

namespace {

// Set in the page's deletion index when a marker was deleted; the low 15 bits hold that marker's
// index.
constexpr int kDeletedFlag = 0x8000;
// The title dialog's own limit, below what the single-plan image keeps.
constexpr int kTitleDialogLength = 16;
// Language line used as the caption of the refused-click message.
constexpr int kPlanCaptionLine = 21;

}  // namespace

void PlanEditor::DrawPlan() {
    form::StringGrid& grid = gridPlan();
    // A plan with no latitude in its first row draws nothing, and the map keeps its view.
    if (grid.cell(1, 1).empty()) {
        return;
    }
    std::string script = "var polyline ; var latlng ;";
    MapBounds shown;
    // Stops at the first row without a title; rows whose cells are not numbers are skipped, but
    // later rows are still drawn.
    for (int i = 1; i < grid.rowCount() && !grid.cell(0, i).empty(); ++i) {
        if (const auto at =
                bridge_.scriptPosition(grid.cell(1, i), grid.cell(2, i), true, i == 1)) {
            script += "latlng = new google.maps.LatLng(" + at->latitude + "," + at->longitude +
                      ");   createMarker1(latlng) ;";
            shown.extend(at->shiftedLatitude, at->shiftedLongitude);
        }
    }
    // The line is drawn once, after all markers exist; the view is then fitted no closer than
    // kDrawingFitZoom.
    script += "redrawPolyline();";
    bridge_.RunPageScript(page(), script);
    bridge_.FitMap(page(), shown, kDrawingFitZoom);
}

void PlanEditor::PlanSync() {
    // A page that did not answer leaves the plan as it is; its next event syncs again.
    const auto count = bridge_.planMarkerCount();
    if (!count) {
        return;
    }
    const int n = *count;
    const int current = static_cast<int>(bridge_.planNumber("getCurrentIndex"));
    // Read and cleared in one call: the user may delete a marker between two
    // calls, and a deletion cleared unread would leave the titles unmoved.
    const int deleted = static_cast<int>(bridge_.planNumber("takeDelIndex"));
    // Everything is read before the grid changes: the page may ask the user a
    // question meanwhile, and the grid is not to show half a sync while it does.
    const std::vector<MarkerPosition> positions = markerPositions(n);
    form::StringGrid& grid = gridPlan();
    // Page indices count from 0, grid rows from 1.
    grid.setRow(current + 1);
    if (n != 0) {
        grid.clearColumn(1);
        grid.clearColumn(2);
    }
    if ((deleted & kDeletedFlag) != 0 && n != 0) {
        // Titles follow their markers after a deletion.
        for (int k = deleted & 0x7FFF; k < n; ++k) {
            grid.setCell(0, k + 1, grid.cell(0, k + 2));
        }
    }
    // Reset so AppendPlanPoint writes the markers to rows 1 to n in page order.
    plans_.planPointCount = 0;
    for (const MarkerPosition& at : positions) {
        AppendPlanPoint(at.latitude, at.longitude);
    }
    // Every row after the last marker is emptied, not only the next one: a
    // row left behind would be saved and uploaded with the plan.
    for (int row = n + 1; row < grid.rowCount(); ++row) {
        grid.clearRow(row);
    }
    plans_.planPointCount = n;
    bridge_.planCall("redrawPolyline");
    // Each sync is stored at once, creating a plan when none is selected.
    SavePlanToStore();
    tellWhenAClickWasRefused();
}

std::vector<PlanEditor::MarkerPosition> PlanEditor::markerPositions(int count) {
    std::vector<MarkerPosition> positions;
    for (int i = 0; i < count; ++i) {
        const auto index = static_cast<std::int16_t>(i);
        positions.push_back({bridge_.planMarkerCoordinate("getMarkersLat", index),
                             bridge_.planMarkerCoordinate("getMarkersLng", index)});
    }
    return positions;
}

void PlanEditor::tellWhenAClickWasRefused() {
    // A nonzero answer brings the message; 0, or a page that did not answer, shows nothing.
    if (bridge_.planNumber("takeRefusedClick") == 0) {
        return;
    }
    dialogs_.messageBox("The plan already holds " + std::to_string(records::kMaxPlanPoints) +
                            " points, the most the device keeps. No point was added.",
                        languageLine_(kPlanCaptionLine), form::MessageButtons::Ok);
}

void PlanEditor::AppendPlanPoint(double latitude, double longitude) {
    plans_.writeHeaders();
    form::StringGrid& grid = gridPlan();
    const int row = plans_.planPointCount + 1;
    // A row keeps the title it has; a new row is titled with its point number from 0, so with
    // planPointCount 3 the point lands in row 4 titled 3.
    if (grid.cell(0, row).empty()) {
        grid.setCell(0, row, std::to_string(plans_.planPointCount));
    }
    grid.setCell(1, row, tracks::formatDegrees(latitude, decimalSeparator_));
    grid.setCell(2, row, tracks::formatDegrees(longitude, decimalSeparator_));
    ++plans_.planPointCount;
    plans_.enablePlanButtons(plans_.planPointCount >= 1);
}

void PlanEditor::SavePlanToStore() {
    form::StringGrid& list = gridPlanName();
    int row = list.row();
    // Without a listed plan selected, a new one is made at the end under its default name; with
    // kMaxPlans already listed the shown plan is not stored.
    if (row < 1 || row > records::kMaxPlans || list.cell(0, row).empty()) {
        if (plans_.planCount >= records::kMaxPlans) {
            return;
        }
        row = plans_.planCount + 1;
        list.setRow(row);
        const std::string name = defaultPlanName(plans_.planCount);
        list.setCell(0, row, name);
        plans_.planInfos[static_cast<std::size_t>(plans_.planCount)].setTitle(name);
        ++plans_.planCount;
    }
    form::StringGrid& store = plans_.store(row - 1);
    store.clearAll();
    // Row 0 is copied too, and every row up to kMaxPlanPoints, so rows emptied in the grid are
    // emptied in the store.
    for (int r = 0; r <= records::kMaxPlanPoints; ++r) {
        store.copyRowFrom(gridPlan(), r, r);
    }
    plans_.planInfos[static_cast<std::size_t>(row - 1)].pointCount =
        static_cast<std::uint16_t>(plans_.planPointCount);
}

void PlanEditor::dispPlanSummaryV2(int plan) {
    if (plan < 0 || plan >= records::kMaxPlans) {
        return;
    }
    plans_.ClearPlanGrid();
    gridPlanName().setRow(plan + 1);
    gridPlan().setRow(1);
    plans_.writeHeaders();
    // Clamped so a count above the grid's capacity copies no more than kMaxPlanPoints rows.
    const int n = std::min(plans_.planInfos[static_cast<std::size_t>(plan)].points(),
                           records::kMaxPlanPoints);
    plans_.planPointCount = n;
    for (int r = 1; r <= n; ++r) {
        gridPlan().copyRowFrom(plans_.store(plan), r, r);
    }
    clearMarkers();
    // Markers are cleared either way; an empty plan draws nothing and leaves the buttons
    // unchanged.
    if (n >= 1) {
        plans_.enablePlanButtons(true);
        DrawPlan();
    }
}

void PlanEditor::show(const records::PlanShow& show) {
    switch (show.kind) {
        case records::PlanShow::Kind::DrawShownPlan:
            clearMarkers();
            DrawPlan();
            break;
        case records::PlanShow::Kind::ShowStoredPlan:
            dispPlanSummaryV2(show.plan);
            break;
        case records::PlanShow::Kind::Nothing:
            break;
    }
}

void PlanEditor::gridPlanClick() {
    bridge_.planCall("highLightMaker", gridPlan().row() - 1);
}

std::optional<std::string> PlanEditor::askTitle(const std::string& current) {
    dialog_.setCaption(languageLine_(87));
    dialog_.lblPlanTitle.setCaption(languageLine_(9));
    dialog_.edPlanTitle.setMaxLength(titleLength());
    dialog_.edPlanTitle.setText(current);
    std::string title = current;
    bool changed = false;
    // The dialog repeats until the title is not empty: OK with an empty text, or a cancel while
    // the current title is empty, shows it again.
    do {
        if (dialogs_.showModal(dialog_) == form::ModalResult::Ok) {
            title = dialog_.edPlanTitle.text();
            changed = true;
        }
    } while (title.empty());
    // Empty only when the dialog was cancelled with a non-empty current title, so the caller keeps
    // that title.
    return changed ? std::optional(title) : std::nullopt;
}

int PlanEditor::titleLength() const {
    // With the plan list enabled, titles may be kMultiPlanNameLength long; otherwise the smaller
    // of the dialog's limit and kSinglePlanNameLength.
    return gridPlanName().enabled() ? records::kMultiPlanNameLength
                                    : std::min(kTitleDialogLength, records::kSinglePlanNameLength);
}

void PlanEditor::Modify2Click() {
    const int row = gridPlan().row();
    if (gridPlan().cell(0, row).empty()) {
        return;
    }
    if (const auto title = askTitle(gridPlan().cell(0, row))) {
        gridPlan().setCell(0, row, *title);
    }
    // The store is rewritten even when the rename was cancelled.
    SavePlanToStore();
}

void PlanEditor::Delete1Click() {
    const int row = gridPlan().row();
    if (gridPlan().cell(0, row).empty()) {
        return;
    }
    // The page confirms, removes the marker and clicks its body, which runs
    // PlanSync before this call returns.
    bridge_.planCall("deleteMarkerIndex", row - 1);
    SavePlanToStore();
}

void PlanEditor::emptyShownPlan() {
    plans_.ClearPlanGrid();
    plans_.planPointCount = 0;
    clearMarkers();
    plans_.writeHeaders();
}

void PlanEditor::menuClearClick() {
    // An empty plan is left alone, so SavePlanToStore does not create a plan for it.
    if (plans_.planPointCount == 0) {
        return;
    }
    emptyShownPlan();
    SavePlanToStore();
}

void PlanEditor::menuRedrawClick() {
    clearMarkers();
    DrawPlan();
}

void PlanEditor::gridPlanNameClick() {
    if (!gridPlanName().enabled()) {
        return;
    }
    const int row = gridPlanName().row();
    if (row >= 1 && !gridPlanName().cell(0, row).empty()) {
        dispPlanSummaryV2(row - 1);
        return;
    }
    // A selected row without a plan empties the shown plan.
    emptyShownPlan();
}

void PlanEditor::MenuItem0Click() {
    if (!gridPlanName().enabled() || plans_.planCount >= records::kMaxPlans) {
        return;
    }
    const int plan = plans_.planCount;
    const std::string name = defaultPlanName(plan);
    records::PlanInfo& info = plans_.planInfos[static_cast<std::size_t>(plan)];
    // The slot is reset first, so nothing of a plan once held there carries over.
    info = records::PlanInfo{};
    info.setTitle(name);
    plans_.store(plan).clearAll();
    gridPlanName().setCell(0, plan + 1, name);
    // Shown while planCount still equals the new index; its reset info has 0 points, so nothing is
    // drawn.
    dispPlanSummaryV2(plan);
    ++plans_.planCount;
    plans_.planPointCount = 0;
}

void PlanEditor::MenuItem1Click() {
    const int row = gridPlanName().row();
    if (!gridPlanName().enabled() || row < 1 || gridPlanName().cell(0, row).empty()) {
        return;
    }
    if (const auto title = askTitle(gridPlanName().cell(0, row))) {
        gridPlanName().setCell(0, row, *title);
        plans_.planInfos[static_cast<std::size_t>(row - 1)].setTitle(*title);
    }
}

void PlanEditor::clearAllPlans() {
    plans_.forgetAllPlans();
    clearMarkers();
    plans_.enablePlanButtons(false);
}

void PlanEditor::MenuItem2Click() {
    form::StringGrid& list = gridPlanName();
    const int row = list.row();
    if (!list.enabled() || row < 1 || row > records::kMaxPlans || list.cell(0, row).empty()) {
        return;
    }
    // Deleting the only plan empties everything rather than shifting.
    if (plans_.planCount <= 1) {
        clearAllPlans();
        return;
    }
    // Each later plan's name, info and stored rows move up one slot, so plan i+1 becomes plan i.
    for (int plan = row - 1; plan + 1 < records::kMaxPlans; ++plan) {
        list.setCell(0, plan + 1, list.cell(0, plan + 2));
        plans_.planInfos[static_cast<std::size_t>(plan)] =
            plans_.planInfos[static_cast<std::size_t>(plan + 1)];
        plans_.store(plan).clearAll();
        for (int r = 0; r <= records::kMaxPlanPoints; ++r) {
            plans_.store(plan).copyRowFrom(plans_.store(plan + 1), r, r);
        }
    }
    // The freed last slot is emptied in the list, in planInfos and in its store.
    list.setCell(0, records::kMaxPlans, "");
    plans_.planInfos[records::kMaxPlans - 1] = records::PlanInfo{};
    plans_.store(records::kMaxPlans - 1).clearAll();
    --plans_.planCount;
    if (!list.cell(0, row - 1).empty()) {
        // Shows the plan that moved up into the deleted slot.
        dispPlanSummaryV2(row - 1);
    }
}

void PlanEditor::MenuItem3Click() {
    if (!gridPlanName().enabled()) {
        return;
    }
    clearAllPlans();
}

}  // namespace tramor::map
