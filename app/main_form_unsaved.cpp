/*
 * Asks the user before held work is lost. The replace checks ask only when their kind of data
 * changed since it was last kept. The delete checks refuse an empty or out-of-range row without
 * asking, so nothing is deleted. heldWork lists tracks, plans and POIs in that order, each with a
 * test for unsaved changes, a text and its page's Save; unsavedWork and mayClose both walk that
 * list.
 */
#include "main_form.h"

namespace tramor {

// Work the user did is never thrown away without a question: before a
// delete, before a download or a file replaces what is held, and before the
// window closes.

bool TfmMain::mayThrowAway(const std::string& question) {
    return dialogs.messageBox(question, fmMain.caption(), form::MessageButtons::YesNo) ==
           form::MessageAnswer::Yes;
}

bool TfmMain::mayReplacePlans() {
    // Short-circuit: with no change since the plans were last uploaded or saved, no question is
    // asked.
    return !plans.changedSinceKept() ||
           mayThrowAway(
               "The plans held have changes that were neither uploaded nor saved. "
               "Replace them with the plans of the device?");
}

bool TfmMain::mayReplaceTracks() {
    return !trackWorkspace.changedSinceKept() ||
           mayThrowAway(
               "The tracks held were renamed, recoloured or deleted, and the changes were not "
               "saved. Replace them?");
}

bool TfmMain::mayReplacePois() {
    return !pois.changedSinceKept() ||
           mayThrowAway(
               "The POIs held have changes that were neither uploaded nor saved. Replace them?");
}

bool TfmMain::mayDeleteTrack(int row) {
    if (!trackWorkspace.listRowHasName(row)) {
        return false;
    }
    // List rows start at 1 below the heading row, so row 3 reads trackInfos[2]; the point count
    // shows the user how much is lost.
    const tracks::TrackInfo& info = trackWorkspace.trackInfos[static_cast<std::size_t>(row - 1)];
    return mayThrowAway("Delete the track \"" + gridTrackName.cell(0, row) + "\" and its " +
                        std::to_string(info.pointCount) +
                        " points? This cannot be undone; a track that was not saved to a file "
                        "is lost.");
}

bool TfmMain::mayDeletePlan(int row) {
    // A disabled plan list, or a row outside 1..kMaxPlans or without a name, is refused before
    // planInfos is indexed.
    if (!gridPlanName.enabled() || row < 1 || row > records::kMaxPlans ||
        gridPlanName.cell(0, row).empty()) {
        return false;
    }
    const records::PlanInfo& info = plans.planInfos[static_cast<std::size_t>(row - 1)];
    return mayThrowAway("Delete the plan \"" + gridPlanName.cell(0, row) + "\" and its " +
                        std::to_string(info.points()) + " points? This cannot be undone.");
}

bool TfmMain::mayDeletePoi(int row) {
    if (row < 1 || gridPoi.cell(0, row).empty()) {
        return false;
    }
    return mayThrowAway("Delete the POI of " + gridPoi.cell(0, row) + "? This cannot be undone.");
}

std::vector<TfmMain::HeldWork> TfmMain::heldWork() {
    // Built anew on each call; the lambdas capture this, so each test reads the state at the
    // moment it runs.
    return {
        {[this] { return trackWorkspace.changedSinceKept(); },
         "Tracks renamed, recoloured or deleted (Track page)", [this] { btnSaveTrackFileClick(); }},
        {[this] { return plans.changedSinceKept(); },
         "Plans changed and neither uploaded nor saved (Plan page)",
         [this] { btnSavePlanClick(); }},
        {[this] { return pois.changedSinceKept(); },
         "POIs changed and neither uploaded nor saved (POI page)", [this] { btnSavePoiClick(); }},
    };
}

std::vector<std::string> TfmMain::unsavedWork() {
    std::vector<std::string> unsaved;
    for (const HeldWork& work : heldWork()) {
        if (work.unsaved()) {
            unsaved.push_back(work.what);
        }
    }
    return unsaved;
}

bool TfmMain::mayClose() {
    const std::vector<std::string> unsaved = unsavedWork();
    if (unsaved.empty()) {
        return true;
    }
    std::string question = "This work is not saved and is lost when the program closes:";
    for (const std::string& what : unsaved) {
        question += "\n- " + what;
    }
    question += "\n\nSave it first?";
    switch (
        dialogs.messageBox(question, fmMain.caption(), form::MessageButtons::SaveDiscardCancel)) {
        case form::MessageAnswer::Discard:
            return true;
        case form::MessageAnswer::Save:
            break;
        default:
            return false;
    }
    // Each kind is saved through its page's Save; a save the user cancels or
    // that fails keeps the window open.
    for (const HeldWork& work : heldWork()) {
        if (work.unsaved()) {
            work.save();
            // Tested again after the save: still unsaved means that save was cancelled or failed,
            // and the kinds after it in the list are not tried.
            if (work.unsaved()) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace tramor
