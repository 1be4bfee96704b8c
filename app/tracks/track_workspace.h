#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "form/controls.h"
#include "form/string_grid.h"
#include "tracks/track_info.h"

namespace tramor::tracks {

inline constexpr int kTrackStoreRows = 32769;
inline constexpr int kTrackColumns = 6;

// The components of the Track page that show the store.
struct TrackViews {
    form::StringGrid& gridTrackName;
    form::StringGrid& gridTrack;
    form::Edit& edStartTime;
    form::Edit& edEndTime;
    form::Edit& edTotalTime;
    form::Edit& edPoints;
    form::Edit& edDistance;
    form::Edit& edMile;
    form::Button& btnSaveTrackFile;
    // Offered only while the shown track carries heart rates.
    form::CheckBox& cbPathHRM;
};

// What the store asks of the form around it.
class TrackViewHooks {
  public:
    virtual ~TrackViewHooks() = default;
    virtual void SetGridHeaders() = 0;
    virtual void RebuildChartSeries() = 0;
    // The store was emptied (before a load, or by Clear All).
    virtual void StoreCleared() {}
    // Track `track` (from 0) left the store; those after it moved up.
    virtual void TrackDeleted(int /*track*/) {}
};

// What a load could not keep: tracks beyond the 64 records, points beyond
// the store's rows, and names cut to the characters a record keeps.
struct LeftOut {
    int tracks = 0;
    int points = 0;
    int namesShortened = 0;
    int damagedPoints = 0;  // point records that fail their checks

    bool any() const {
        return tracks != 0 || points != 0 || namesShortened != 0 || damagedPoints != 0;
    }
};

// Tells the user what a load of `source` left out; empty when nothing was.
std::string leftOutMessage(const LeftOut& leftOut, const std::string& source);

// The six columns of one point, exactly as shown to the user.
using TrackRow = std::array<std::string, kTrackColumns>;

// The track store: every point of every track as a row of text cells, the
// 64 TrackInfo records, and the operations that fill, show and edit them.
// Every reader fills it through BeginTrackLoad, AddTrack, AppendPoint,
// EndTrack and FinishTrackLoad.
class TrackWorkspace {
  public:
    TrackWorkspace(TrackViews views, TrackViewHooks& hooks, const std::string& decimalSeparator);

    // Load steps.
    void BeginTrackLoad();
    // Starts record `trackCount`; false (nothing done, counted in leftOut)
    // when the table is full.
    bool AddTrack(const std::string& name, std::uint8_t kind);
    // Adds a row to the current track; false (counted in leftOut) when the
    // store has no free row.
    bool AppendPoint(TrackRow row);
    TrackInfo& currentTrack() { return trackInfos[trackCount]; }
    void EndTrack();
    void FinishTrackLoad();
    bool storeFull() const { return storeRowCount >= kTrackStoreRows; }

    // Replaces the store with tracks read from a file: the records, one list
    // row per named record and the rows, then shows the first track.
    // The rows are moved into the store and `rows` is left empty.
    void ReplaceStore(const TrackInfoTable& infos, std::vector<TrackRow>&& rows);

    // Shows every held time `hours` later (earlier when negative): the
    // instants stay, the zone they are shown in changes.
    void ShiftShownTimes(int hours);

    void ClearTrackStore();
    void ClearTrackList();
    void ResetTrackView();
    void ShowTrack(int t);
    void DeleteTrack(int row);

    // The colour cell of a list row as a number (0 when it holds none).
    std::int32_t listColour(int row) const;
    // The store rows of a track (a row of the list, from 0): the first and how
    // many; none for a track the store does not hold.
    struct TrackRows {
        int first = 0;
        int count = 0;
    };
    TrackRows rowsOfTrack(int track) const;
    // The track's points the point grid shows, as offsets among its store
    // rows: those with a time, in order.
    std::vector<int> timedPoints(int track) const;
    // The fill colour of a list cell: the colour column of named rows.
    std::optional<std::int32_t> listCellColour(int col, int row) const;
    bool listRowHasName(int row) const;

    // Remembers the tracks held as kept (loaded or saved).
    void markKept() { kept_ = heldContent(); }
    // Whether tracks are held that were renamed, recoloured or deleted since
    // they were last kept.
    bool changedSinceKept() const;

    form::StringGrid trackStore{"trackStore", kTrackColumns, kTrackStoreRows};
    TrackInfoTable trackInfos{};
    int trackCount = 0;
    int storeRowCount = 0;
    std::int32_t currentTrackColour = 0;
    // What the last load through the load steps could not keep.
    LeftOut leftOut;

  private:
    void showListStartTimes();
    void offerHeartRate(bool heartRate);
    void resetSummaries();
    void showSummaries(const TrackInfo& info);
    // The names, colours and point counts of the tracks held, in one text.
    std::string heldContent() const;

    TrackViews views_;
    TrackViewHooks& hooks_;
    const std::string& decimalSeparator_;
    std::string kept_;
};

// "1:2:5" for 3725 seconds.
std::string formatDuration(std::uint32_t seconds);

}  // namespace tramor::tracks
