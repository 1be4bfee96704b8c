/*
 * Adapts the main form to the track host interface the pages use. Each call reads or drives a form
 * member directly; the only state of its own is the list of change subscriptions. watch subscribes
 * a callback on the component that watched picks for the change kind and records the returned id,
 * and the destructor unsubscribes each id from that same component. Track data leaves through
 * writeHeldTracks and shownTrack and comes back in through showTracks.
 */
#include "main_form_pages.h"

#include "files/held_tracks.h"
#include "library/shown_tracks.h"
#include "stats/held_points.h"

namespace tramor {

std::string MainFormHost::writeHeldTracks(files::TrackSink& sink) const {
    return files::writeHeldTracks(form_.trackWorkspace, form_.gridTrackName,
                                  form_.process.decimalSeparator, form_.process.timeZoneHours,
                                  form_.fileTrackPoints, sink);
}

// As its file gave them, every segment of the file's track, when the track
// was opened from one; else as the store holds them.
pages::ShownTrack MainFormHost::shownTrack() const {
    // The name grid's selected row minus one is taken as the track index, e.g. row 3 gives track
    // 2.
    const int track = form_.gridTrackName.row() - 1;
    const std::span<const tracks::TrackPoint> read = form_.fileTrackPoints.wholeTrackPoints(
        track, form_.trackWorkspace.rowsOfTrack(track).count);
    // An empty span means no file points are held for this track; the grid fallback below then
    // counts as a single segment.
    if (!read.empty()) {
        return {{read.begin(), read.end()}, form_.fileTrackPoints.segmentCount(track)};
    }
    const form::StringGrid& rows = form_.gridTrack;
    // Rows 1 to rowCount - 1 of the track grid are read and row 0 is skipped; a grid of one row
    // gives an empty range.
    return {stats::heldTrackPoints(rows, 1, rows.rowCount() - 1, form_.process.decimalSeparator,
                                   form_.process.timeZoneHours),
            1};
}

// Clears the status text and shows the Track sheet before the read tracks are taken over, then
// rebuilds the chart series from them.
void MainFormHost::showTracks(files::TrackSet tracks, files::FilePointTracks points) {
    form_.tell("");
    form_.pgctlMain.showPage(form_.sheetTrack);
    form_.holdReadTracks(std::move(tracks), std::move(points));
    form_.RebuildChartSeries();
}

library::TrackSource MainFormHost::downloadSource() const {
    return library::downloadSource(form_.process);
}

form::Component& MainFormHost::watched(pages::HostChange change) const {
    switch (change) {
        case pages::HostChange::HeldTracks:
            return form_.gridTrackName;
        case pages::HostChange::ShownTrack:
            return form_.gridTrack;
        case pages::HostChange::Units:
            break;
    }
    // Units, and any value the switch does not name, fall through to the imperial radio button, so
    // unit changes are watched on it.
    return form_.rbImperial;
}

MainFormHost::~MainFormHost() {
    for (const auto& [change, id] : watches_) {
        watched(change).unsubscribe(id);
    }
}

void MainFormHost::watch(pages::HostChange change, std::function<void()> changed) {
    watches_.emplace_back(change, watched(change).subscribe(std::move(changed)));
}

}  // namespace tramor
