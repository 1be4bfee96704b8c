#pragma once

class QTableView;

namespace tramor {
class TfmMain;
}

namespace tramor::qt {

class TrackFocus;

// Lets the track list select several rows (Ctrl and Shift clicks) and hands
// the tracks of the named rows selected to `focus`, the shown track first.
void selectSeveralTracks(QTableView& list, TfmMain& form, TrackFocus& focus);

}  // namespace tramor::qt
