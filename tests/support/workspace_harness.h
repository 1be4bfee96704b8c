/*
 * Gives a TrackWorkspace the grids, edits, button and check box it writes to, with the harness
 * itself as its view hooks, so a test drives the store and then reads the controls. Both hooks
 * only count their calls.
 */
#pragma once

#include <string>

#include "tracks/track_workspace.h"

namespace tramor::testing_support {

// The Track page components a track store needs, with hooks that count.
struct WorkspaceHarness : tracks::TrackViewHooks {
    void SetGridHeaders() override { ++headerWrites; }
    void RebuildChartSeries() override { ++chartRebuilds; }

    int headerWrites = 0;
    int chartRebuilds = 0;
    form::StringGrid gridTrackName{"gridTrackName", 3, 65};
    form::StringGrid gridTrack{"gridTrack", 6, 2};
    form::Edit edStartTime{"edStartTime"};
    form::Edit edEndTime{"edEndTime"};
    form::Edit edTotalTime{"edTotalTime"};
    form::Edit edPoints{"edPoints"};
    form::Edit edDistance{"edDistance"};
    form::Edit edMile{"edMile"};
    form::Button btnSaveTrackFile{"btnSaveTrackFile", form::ButtonKind::Bit};
    form::CheckBox cbPathHRM{"cbPathHRM", "HRM"};
    std::string separator = ".";
    // Members are built in declaration order, so ws must stay after every control and separator it
    // is given.
    tracks::TrackWorkspace ws{{gridTrackName, gridTrack, edStartTime, edEndTime, edTotalTime,
                               edPoints, edDistance, edMile, btnSaveTrackFile, cbPathHRM},
                              *this,
                              separator};
};

}  // namespace tramor::testing_support
