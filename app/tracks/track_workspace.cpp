/*
 * Holds every point of every loaded track as six text cells per row in a hidden grid, with one
 * TrackInfo record per track giving its first row and point count. It keeps the page's track list,
 * point grid and summary edits in step with that store. Readers fill it in a fixed order:
 * BeginTrackLoad, then for each track AddTrack, one AppendPoint per point and EndTrack, and
 * finally FinishTrackLoad. ReplaceStore fills it the same way from a whole file. Showing, shifting
 * times and deleting all work through the records, and the hooks make the form redraw headers and
 * charts.
 */
#include "tracks/track_workspace.h"

#include <algorithm>

#include "form/number_text.h"
#include "tracks/cell_format.h"
#include "tracks/units.h"

namespace tramor::tracks {

namespace {

// The list grid's header row plus one row per record, so list row r shows record r - 1.
constexpr int kListRows = static_cast<int>(kMaxTracks) + 1;
constexpr int kMinimumGridRows = 2;  // the header row and one row below it

}  // namespace

// The first sentence appears only when tracks or points were dropped, and each later line starts
// with a newline only when something comes before it. For example, 0 tracks and 3 points end in
// "Left out: 3 point(s).", while 2 and 3 end in "Left out: 2 track(s) and 3 point(s).".
std::string leftOutMessage(const LeftOut& leftOut, const std::string& source) {
    if (!leftOut.any()) {
        return {};
    }
    std::string message;
    if (leftOut.tracks != 0 || leftOut.points != 0) {
        message = "The program holds at most " + std::to_string(kMaxTracks) + " tracks and " +
                  std::to_string(kTrackStoreRows) + " points, so " + source +
                  " did not fit whole. Left out:";
        if (leftOut.tracks != 0) {
            message += " " + std::to_string(leftOut.tracks) + " track(s)";
        }
        if (leftOut.points != 0) {
            message += std::string(leftOut.tracks != 0 ? " and " : " ") +
                       std::to_string(leftOut.points) + " point(s)";
        }
        message += ".";
    }
    if (leftOut.namesShortened != 0) {
        message += std::string(message.empty() ? "" : "\n") +
                   std::to_string(leftOut.namesShortened) + " track name(s) of " + source +
                   " were cut to " + std::to_string(kMaxTrackNameLength) + " characters.";
    }
    if (leftOut.damagedPoints != 0) {
        message += std::string(message.empty() ? "" : "\n") +
                   std::to_string(leftOut.damagedPoints) + " point record(s) of " + source +
                   " failed their checksum or held no time and were left out.";
    }
    return message;
}

// Hours are not wrapped at a day, and minutes and seconds are not padded: 90061 seconds gives
// "25:1:1".
std::string formatDuration(std::uint32_t seconds) {
    return std::to_string(seconds / 3600) + ":" + std::to_string((seconds / 60) % 60) + ":" +
           std::to_string(seconds % 60);
}

TrackWorkspace::TrackWorkspace(TrackViews views, TrackViewHooks& hooks,
                               const std::string& decimalSeparator)
    : views_(views), hooks_(hooks), decimalSeparator_(decimalSeparator) {
    trackStore.setVisible(false);
}

void TrackWorkspace::BeginTrackLoad() {
    // Resets both counters so the next AddTrack writes record 0 starting at store row 0; the save
    // button stays off until FinishTrackLoad finds at least one row.
    storeRowCount = 0;
    ClearTrackStore();
    views_.gridTrackName.setRowCount(kListRows);
    ClearTrackList();
    hooks_.SetGridHeaders();
    views_.btnSaveTrackFile.setEnabled(false);
    trackCount = 0;
    leftOut = {};
    // Records left from an earlier, larger load would otherwise be saved
    // with the new tracks as if they were still held.
    trackInfos = {};
}

bool TrackWorkspace::AddTrack(const std::string& name, std::uint8_t kind) {
    if (trackCount >= static_cast<int>(kMaxTracks)) {
        ++leftOut.tracks;
        return false;
    }
    TrackInfo& info = trackInfos[static_cast<std::size_t>(trackCount)];
    info = TrackInfo{};
    info.kind = kind;
    info.version = 3;
    // An unnamed track is called "Track" plus its zero-based index, e.g. "Track3" for the fourth;
    // the list shows a given name uncut, while the record keeps the cut form.
    info.setName(name.empty() ? "Track" + std::to_string(trackCount) : name);
    info.colour = kDefaultTrackColour;
    // The track owns the rows appended from here on, so its first row is the store's current fill
    // level.
    info.firstRow = static_cast<std::uint16_t>(storeRowCount);
    const int listRow = trackCount + 1;
    views_.gridTrackName.setCell(0, listRow, name.empty() ? info.nameUtf8() : name);
    views_.gridTrackName.setCell(1, listRow, std::to_string(kDefaultTrackColour));
    return true;
}

bool TrackWorkspace::AppendPoint(TrackRow row) {
    // The second test also catches points of a track whose AddTrack failed, and it keeps
    // currentTrack() from indexing one past the 64 records.
    if (storeFull() || trackCount >= static_cast<int>(kMaxTracks)) {
        ++leftOut.points;
        return false;
    }
    for (int c = 0; c < kTrackColumns; ++c) {
        trackStore.setCell(c, storeRowCount, std::move(row[static_cast<std::size_t>(c)]));
    }
    ++storeRowCount;
    // Points count toward the record that AddTrack started, so a track's AppendPoint calls must
    // come before its EndTrack.
    ++currentTrack().pointCount;
    return true;
}

void TrackWorkspace::EndTrack() {
    if (trackCount < static_cast<int>(kMaxTracks)) {
        ++trackCount;
    }
}

void TrackWorkspace::FinishTrackLoad() {
    // Taken before any early return, so freshly loaded tracks count as unchanged.
    markKept();
    if (storeRowCount < 1) {
        offerHeartRate(false);
        return;
    }
    ShowTrack(0);
    views_.btnSaveTrackFile.setEnabled(true);
    currentTrackColour = listColour(1);
    // The list shrinks to the header plus one row per track, never below two rows; three tracks
    // give four rows.
    views_.gridTrackName.setRowCount(std::max(trackCount + 1, kMinimumGridRows));
    showListStartTimes();
    hooks_.RebuildChartSeries();
}

void TrackWorkspace::showListStartTimes() {
    for (int row = 1; row < kListRows; ++row) {
        if (listRowHasName(row)) {
            const TrackInfo& info = trackInfos[static_cast<std::size_t>(row - 1)];
            views_.gridTrackName.setCell(2, row, trackStore.cell(0, info.firstRow));
        }
    }
}

void TrackWorkspace::ReplaceStore(const TrackInfoTable& infos, std::vector<TrackRow>&& rows) {
    BeginTrackLoad();
    trackInfos = infos;
    for (std::size_t t = 0; t < kMaxTracks; ++t) {
        const TrackInfo& info = trackInfos[t];
        const int listRow = static_cast<int>(t) + 1;
        const std::string name = info.nameUtf8();
        views_.gridTrackName.setCell(0, listRow, name);
        if (!name.empty()) {
            views_.gridTrackName.setCell(1, listRow, std::to_string(info.colour));
            // Only an unbroken run of named records from 0 is counted: names in records 0, 1 and 3
            // give trackCount 2, though list row 4 still shows its name.
            if (trackCount == static_cast<int>(t)) {
                ++trackCount;
            }
        }
    }
    {
        form::Component::UpdateScope scope(trackStore);
        // Rows beyond the store's capacity are dropped and are not counted in leftOut.
        const std::size_t count = std::min(rows.size(), static_cast<std::size_t>(kTrackStoreRows));
        trackStore.reserveRows(static_cast<int>(count));
        for (std::size_t r = 0; r < count; ++r) {
            for (int c = 0; c < kTrackColumns; ++c) {
                trackStore.setCell(c, static_cast<int>(r),
                                   std::move(rows[r][static_cast<std::size_t>(c)]));
            }
        }
        storeRowCount = static_cast<int>(count);
    }
    // Swapping with an empty vector frees the moved-from rows' storage as well as emptying them.
    std::vector<TrackRow>().swap(rows);
    FinishTrackLoad();
}

void TrackWorkspace::ShiftShownTimes(int hours) {
    if (hours == 0 || storeRowCount == 0) {
        return;
    }
    {
        form::Component::UpdateScope scope(trackStore);
        for (int r = 0; r < storeRowCount; ++r) {
            trackStore.setCell(0, r, shiftPointTime(trackStore.cell(0, r), hours));
        }
    }
    // The list start times and the point grid hold copies of the old text, so both are refreshed
    // from the rewritten store.
    showListStartTimes();
    const int shown = views_.gridTrackName.row();
    if (listRowHasName(shown)) {
        ShowTrack(shown - 1);
        hooks_.RebuildChartSeries();
    }
}

void TrackWorkspace::ClearTrackStore() {
    trackStore.clearAll();
    hooks_.StoreCleared();
}

void TrackWorkspace::ClearTrackList() {
    form::Component::UpdateScope scope(views_.gridTrackName);
    for (int c = 0; c < views_.gridTrackName.colCount(); ++c) {
        views_.gridTrackName.clearColumn(c);
    }
}

void TrackWorkspace::ResetTrackView() {
    {
        form::Component::UpdateScope scope(views_.gridTrack);
        views_.gridTrack.clearAll();
        views_.gridTrack.setRowCount(kMinimumGridRows);
    }
    resetSummaries();
    hooks_.RebuildChartSeries();
    hooks_.SetGridHeaders();
}

void TrackWorkspace::resetSummaries() {
    for (form::Edit* edit : {&views_.edStartTime, &views_.edEndTime, &views_.edTotalTime,
                             &views_.edPoints, &views_.edDistance, &views_.edMile}) {
        edit->setText("0");
    }
}

void TrackWorkspace::showSummaries(const TrackInfo& info) {
    // Distances show three decimals with the user's decimal separator and a trailing space;
    // ShowTrack sets the end time and point count because only it knows which rows have a time.
    views_.edDistance.setText(form::formatFixed(info.distanceKm, 3, decimalSeparator_) + " ");
    views_.edMile.setText(form::formatFixed(info.distanceKm * kMilesPerKm, 3, decimalSeparator_) +
                          " ");
    views_.edTotalTime.setText(formatDuration(info.durationSeconds));
    views_.edStartTime.setText(trackStore.cell(0, info.firstRow));
}

void TrackWorkspace::offerHeartRate(bool heartRate) {
    views_.cbPathHRM.setEnabled(heartRate);
    // Unchecking while disabling keeps the box from staying checked for a track without heart
    // rate.
    if (!heartRate) {
        views_.cbPathHRM.setChecked(false);
    }
}

void TrackWorkspace::ShowTrack(int t) {
    // The view is reset and the rows are selected before the checks, so an invalid t still leaves
    // an empty view.
    ResetTrackView();
    views_.gridTrackName.setRow(t + 1);
    views_.gridTrack.setRow(1);
    if (t < 0 || t >= static_cast<int>(kMaxTracks) ||
        trackInfos[static_cast<std::size_t>(t)].firstRow >= storeRowCount) {
        offerHeartRate(false);
        return;
    }
    TrackInfo& info = trackInfos[static_cast<std::size_t>(t)];
    // The count is clamped to the rows left after firstRow and written back to the record:
    // firstRow 100, 150 rows held and a count of 80 give 50.
    info.pointCount = std::clamp(info.pointCount, 0, storeRowCount - info.firstRow);
    showSummaries(info);
    offerHeartRate(info.kind == kHeartRateTrackKind);

    form::StringGrid& grid = views_.gridTrack;
    form::Component::UpdateScope scope(grid);
    grid.setRowCount(info.pointCount + 1);
    grid.reserveRows(info.pointCount + 1);
    const int rows = info.pointCount;
    int shown = 0;
    int lastShownRow = -1;
    for (int i = 0; i < rows; ++i) {
        const int storeRow = info.firstRow + i;
        // A row without a time is left out of the grid and of the record's point count, so the
        // shown rows stay packed from grid row 1.
        if (trackStore.cell(0, storeRow).empty()) {
            --info.pointCount;
            continue;
        }
        ++shown;
        grid.copyRowFrom(trackStore, storeRow, shown);
        lastShownRow = storeRow;
    }
    if (lastShownRow >= 0) {
        views_.edEndTime.setText(trackStore.cell(0, lastShownRow));
    }
    // When no point is shown, the summaries go back to 0 and the grid to its minimum size.
    if (info.pointCount != 0) {
        views_.edPoints.setText(std::to_string(info.pointCount));
        grid.setRowCount(info.pointCount + 1);
    } else {
        resetSummaries();
        grid.setRowCount(kMinimumGridRows);
    }
}

void TrackWorkspace::DeleteTrack(int row) {
    if (row < 1 || row > static_cast<int>(kMaxTracks)) {
        return;
    }
    const auto index = static_cast<std::size_t>(row - 1);
    const int first = trackInfos[index].firstRow;
    const int count = std::max(trackInfos[index].pointCount, 0);
    trackStore.removeRows(first, count);
    hooks_.TrackDeleted(row - 1);
    views_.gridTrackName.removeRows(row, 1);
    ResetTrackView();
    // Taken before the records shift, because only a track within trackCount owns rows counted in
    // storeRowCount.
    const bool wasInUse = row <= trackCount;
    // Later records move up one slot, and those in use get firstRow lowered by the deleted count
    // to follow their rows: firstRows 0, 10 and 25, with 15 rows deleted at 10, leave 0 and 10.
    for (std::size_t n = index; n + 1 < kMaxTracks; ++n) {
        trackInfos[n] = trackInfos[n + 1];
        if (static_cast<int>(n + 1) < trackCount) {
            trackInfos[n].firstRow = static_cast<std::uint16_t>(trackInfos[n].firstRow - count);
        }
    }
    // Without this, the shift would leave a copy of record 63 in both of the last two slots.
    trackInfos[kMaxTracks - 1] = TrackInfo{};
    // The counters keep telling how many records and rows are in use.
    if (wasInUse) {
        --trackCount;
        storeRowCount = std::max(storeRowCount - count, 0);
    }
    // The list row now holds the track that followed the deleted one; it is shown if it has a
    // name, and otherwise the heart-rate box is withdrawn.
    if (listRowHasName(row)) {
        ShowTrack(row - 1);
        currentTrackColour = listColour(row);
        hooks_.RebuildChartSeries();
    } else {
        offerHeartRate(false);
    }
}

TrackWorkspace::TrackRows TrackWorkspace::rowsOfTrack(int track) const {
    if (track < 0 || track >= trackCount || track >= static_cast<int>(kMaxTracks)) {
        return {};
    }
    const TrackInfo& info = trackInfos[static_cast<std::size_t>(track)];
    const int first = info.firstRow;
    // The max with 0 covers a firstRow beyond the held rows: first 40 with 30 rows held gives
    // count 0.
    return {first, std::clamp(info.pointCount, 0, std::max(storeRowCount - first, 0))};
}

std::vector<int> TrackWorkspace::timedPoints(int track) const {
    const TrackRows rows = rowsOfTrack(track);
    std::vector<int> timed;
    for (int point = 0; point < rows.count; ++point) {
        // This is the same empty-time test ShowTrack uses to leave rows out of the point grid.
        if (!trackStore.cell(0, rows.first + point).empty()) {
            timed.push_back(point);
        }
    }
    return timed;
}

std::int32_t TrackWorkspace::listColour(int row) const {
    const auto value = form::parseCellInteger(views_.gridTrackName.cell(1, row));
    return value ? static_cast<std::int32_t>(*value) : 0;
}

std::optional<std::int32_t> TrackWorkspace::listCellColour(int col, int row) const {
    if (col != 1 || row == 0 || views_.gridTrackName.cell(1, row).empty()) {
        return std::nullopt;
    }
    return listColour(row);
}

bool TrackWorkspace::listRowHasName(int row) const {
    return !views_.gridTrackName.cell(0, row).empty();
}

std::string TrackWorkspace::heldContent() const {
    std::string text;
    for (int row = 1; row < kListRows; ++row) {
        if (listRowHasName(row)) {
            // Name, colour and point count are joined by ASCII unit separators, and each named row
            // ends with a record separator.
            text += views_.gridTrackName.cell(0, row) + '\x1f' + views_.gridTrackName.cell(1, row) +
                    '\x1f' +
                    std::to_string(trackInfos[static_cast<std::size_t>(row - 1)].pointCount) +
                    '\x1e';
        }
    }
    return text;
}

bool TrackWorkspace::changedSinceKept() const {
    const std::string held = heldContent();
    // With no tracks held this reports no change, even if tracks were kept before.
    return !held.empty() && held != kept_;
}

}  // namespace tramor::tracks
