#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "form/controls.h"
#include "form/string_grid.h"
#include "records/encode_result.h"

namespace tramor::records {

inline constexpr std::uint32_t kPoiRegionAddress = 0x320000;
inline constexpr std::uint32_t kPoiRegionSize = 0x10000;
inline constexpr int kMaxPois = 50;
inline constexpr int kMaxSerialPois = 30;
inline constexpr int kPoiTypes = 18;

// What each POI type shows, for the POI grid and the files that name it.
inline constexpr std::array<std::string_view, kPoiTypes> kPoiSymbolTitles = {
    "Bank",    "Shop",     "Dot",      "Phone",       "Cinema",     "Airport",
    "Railway", "Fuel",     "Ranger",   "Police",      "Coffee",     "Bus",
    "Target",  "Mechanic", "Hospital", "Post office", "Restaurant", "Business"};

// The cells of one gridPoi row: time, latitude, longitude, type, altitude
// and the name a file gave the POI. The device's records hold no name: the
// name is kept for the files that hold one (GPX, KML) and is not shown.
using PoiRow = std::array<std::string, 6>;
inline constexpr int kPoiNameColumn = 5;

// The POI page's components that hold the POIs.
struct PoiViews {
    form::StringGrid& gridPoi;
    form::Button& btnSavePoi;
    form::Button& btnStorePoi;
    std::function<void()> setGridHeaders;
};

class PoiStore {
  public:
    explicit PoiStore(PoiViews views) : views_(std::move(views)) {}

    const PoiViews& views() const { return views_; }
    void ClearPoiGrid();
    // Replaces the POIs with rows read from a file (at most kMaxPois);
    // `withAltitude` keeps their altitudes in the records saved.
    void replaceRows(const std::vector<PoiRow>& rows, bool withAltitude);

    // Remembers the POIs held as kept (downloaded, opened, uploaded or saved).
    void markKept() { kept_ = views_.gridPoi.filledRowsText(5); }
    // Whether POIs are held that differ from what was last kept.
    bool changedSinceKept() const;

    int poiCount = 0;
    // POIs the last decode found beyond the number the page holds.
    int poisLeftOut = 0;
    // Whether the last flat records decoded carried altitudes (24-byte form).
    bool poiHasAltitude = false;

  private:
    PoiViews views_;
    std::string kept_;
};

// The six date and time fields of a POI record.
struct PoiTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Moves a time by whole hours with the calendar carried; empty when the
// fields are not a calendar time.
std::optional<PoiTime> shiftPoiTime(const PoiTime& time, int hours);

// "2014/02/28 22:30:00".
std::string poiTimeText(const PoiTime& time);
// Reads "2014/02/28 22:30:00"; empty when the text has not that form.
std::optional<PoiTime> parsePoiTime(std::string_view text);
// The instant of the fields taken as UTC; empty when they are no calendar time.
std::optional<std::chrono::sys_seconds> poiInstant(const PoiTime& time);
PoiTime poiTimeAt(std::chrono::sys_seconds time);

// Shows the times of the held POIs `hours` later (earlier when negative);
// true when there were POIs to show anew.
bool shiftShownPoiTimes(PoiStore& pois, int hours);

// Tells the user how many POIs a decode left out beyond `limit`; empty when none.
std::string poisLeftOutMessage(int count, int limit);

// The number of POIs a download may take over a link (the serial link carries 30).
int poiLimitForLink(std::uint8_t linkState);

// Both decoders return true when they took at least one POI (the page then draws them).
bool decodePoiDirectory(std::span<const std::uint8_t> buffer, PoiStore& pois, int timeZoneHours,
                        std::string_view decimalSeparator);
bool decodePoiRecords(std::span<const std::uint8_t> buffer, std::uint32_t length, PoiStore& pois,
                      int timeZoneHours, std::string_view decimalSeparator, int limit);

// What makes flat POI records read from a file unfit to be taken, as a phrase
// ("POI 3 has no calendar time (2019/13/02 10:00:00)"); "" when they are sound.
// The records end at an erased one, as for the decoder.
std::string poiRecordsFault(std::span<const std::uint8_t> records);

// `shownHours` is the time zone the grid's times are shown in.
EncodeResult encodePoiDirectory(std::span<std::uint8_t> buffer, const PoiStore& pois,
                                int shownHours, std::string_view decimalSeparator);
EncodeResult encodePoiRecords(std::span<std::uint8_t> buffer, const PoiStore& pois, int shownHours,
                              std::string_view decimalSeparator);

}  // namespace tramor::records
