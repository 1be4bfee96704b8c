/*
 * Converts POI records between device byte images and the rows of gridPoi. The directory image has
 * 12-byte entries; the first active entry points at 16-byte records in the region at
 * kPoiRegionAddress. The bare record run switches to 24-byte records with altitude when the eighth
 * byte is 0xEF. Decoders run startDecode, then writeRow per record, then finishDecode, which
 * stores the kept snapshot. Encoders read the grid back through encodeRecord, shifting each shown
 * time back by the shown hour offset. Times go through std::chrono for calendar checks and hour
 * shifts.
 */
#include "records/poi_records.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "form/bytes.h"
#include "form/number_text.h"
#include "form/process_state.h"
#include "records/device_coordinates.h"
#include "records/record_checksum.h"
#include "tracks/cell_format.h"

namespace tramor::records {

namespace {

constexpr std::size_t kDirectoryEntrySize = 12;
// 341 entries of 12 bytes take 4092 bytes, which fits below kRecordsOffset at 4096.
constexpr std::size_t kDirectoryEntries = 341;
constexpr std::size_t kRecordsOffset = 4096;
constexpr std::size_t kShortRecord = 16;
constexpr std::size_t kLongRecord = 24;
constexpr std::uint8_t kAltitudeMark = 0xEF;
// A first byte (year minus 1900) of 201 or more ends a record run; erased 0xFF bytes fall in that
// range.
constexpr std::uint8_t kFirstByteLimit = 201;

bool allErased(std::span<const std::uint8_t> bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0xFF; });
}

PoiTime recordTime(std::span<const std::uint8_t> record) {
    // Byte 0 counts years from 1900 and bytes 1 to 5 hold month to second. Nothing is
    // range-checked here, so callers validate through shiftPoiTime.
    return {record[0] + 1900, record[1], record[2], record[3], record[4], record[5]};
}

void startDecode(PoiStore& pois) {
    pois.ClearPoiGrid();
    pois.views().gridPoi.setRow(1);
    pois.views().setGridHeaders();
    pois.poiCount = 0;
    pois.poisLeftOut = 0;
    // Buttons stay off from the start, so a decode that finds no POI leaves them disabled.
    pois.views().btnSavePoi.setEnabled(false);
    pois.views().btnStorePoi.setEnabled(false);
}

bool finishDecode(PoiStore& pois) {
    // Marked kept even when nothing was decoded, so an empty result does not count as a change.
    pois.markKept();
    if (pois.poiCount < 1) {
        return false;
    }
    pois.views().btnSavePoi.setEnabled(true);
    pois.views().btnStorePoi.setEnabled(true);
    return true;
}

// Writes the next row from a record; false when its time is not a calendar time.
bool writeRow(PoiStore& pois, std::span<const std::uint8_t> record, int timeZoneHours,
              std::string_view separator) {
    // Records hold device time and the grid shows it shifted by timeZoneHours. A non-calendar time
    // such as month 13 is skipped without advancing poiCount, so the next record takes the same
    // row.
    const auto shown = shiftPoiTime(recordTime(record), timeZoneHours);
    if (!shown) {
        return false;
    }
    form::StringGrid& grid = pois.views().gridPoi;
    const int row = pois.poiCount + 1;
    grid.setCell(0, row, poiTimeText(*shown));
    // Latitude sits in bytes 8 to 11 and longitude in bytes 12 to 15, both signed. Byte 6 is shown
    // as a plain number in column 3.
    grid.setCell(1, row, coordinateText(form::readLe<std::int32_t>(record, 8), separator));
    grid.setCell(2, row, coordinateText(form::readLe<std::int32_t>(record, 12), separator));
    grid.setCell(3, row, std::to_string(record[6]));
    if (record.size() == kLongRecord) {
        grid.setCell(
            4, row,
            tracks::formatAltitude(form::readLe<std::int32_t>(record, 16) * 0.1, separator));
    }
    ++pois.poiCount;
    return true;
}

std::optional<int> wholeNumber(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be one integer: "" and "12a" are rejected, while "-3" is accepted.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Fills the first 16 bytes of a record from a grid row.
bool encodeRecord(std::span<std::uint8_t> record, const form::StringGrid& grid, int row,
                  int shownHours, std::string_view separator, std::string& error) {
    const auto shown = parsePoiTime(grid.cell(0, row));
    // The grid shows shifted time, so shifting back by shownHours gives device time. The year must
    // fit one byte above 1900, from 1900 to 2155.
    const auto device = shown ? shiftPoiTime(*shown, -shownHours) : std::nullopt;
    if (!device || device->year < 1900 || device->year > 1900 + 255) {
        error = "POI " + std::to_string(row) + " has a time that is not a date and time: \"" +
                grid.cell(0, row) + "\".";
        return false;
    }
    std::string fault;
    const auto position = devicePosition(grid.cell(1, row), grid.cell(2, row), separator, fault);
    if (!position) {
        error = "POI " + std::to_string(row) + " " + fault + ".";
        return false;
    }
    // Byte 7 is not written here: it keeps the 0xFF both encoders filled in, unless
    // encodePoiRecords later sets the altitude mark.
    record[0] = static_cast<std::uint8_t>(device->year - 1900);
    record[1] = static_cast<std::uint8_t>(device->month);
    record[2] = static_cast<std::uint8_t>(device->day);
    record[3] = static_cast<std::uint8_t>(device->hour);
    record[4] = static_cast<std::uint8_t>(device->minute);
    record[5] = static_cast<std::uint8_t>(device->second);
    // An unparsable cell becomes 0. Larger values wrap to their low byte, so 300 is stored as 44.
    record[6] = static_cast<std::uint8_t>(form::parseCellInteger(grid.cell(3, row)).value_or(0));
    form::writeLe(record, 8, position->latitude);
    form::writeLe(record, 12, position->longitude);
    return true;
}

// Why one record cannot be taken; "" when it can.
std::string recordFault(std::span<const std::uint8_t> record, bool longForm) {
    // A shift of zero hours only checks that the fields form a real date and time.
    if (!shiftPoiTime(recordTime(record), 0)) {
        return "has no calendar time (" + poiTimeText(recordTime(record)) + ")";
    }
    // In long form every record must carry the same 0xEF mark as the first one.
    if (longForm && record[7] != kAltitudeMark) {
        return "lacks the altitude mark of the records before it";
    }
    return positionFault(form::readLe<std::int32_t>(record, 8),
                         form::readLe<std::int32_t>(record, 12));
}

}  // namespace

void PoiStore::ClearPoiGrid() {
    form::Component::UpdateScope scope(views_.gridPoi);
    // Columns 4 and 5 hold the altitudes and names, which must not outlive their POIs.
    for (int c = 0; c < views_.gridPoi.colCount(); ++c) {
        views_.gridPoi.clearColumn(c);
    }
}

std::optional<std::chrono::sys_seconds> poiInstant(const PoiTime& time) {
    using namespace std::chrono;
    // year_month_day rejects impossible dates: 2023/02/29 gives nullopt. Second 60 is rejected as
    // well.
    const year_month_day date{year(time.year), month(static_cast<unsigned>(time.month)),
                              day(static_cast<unsigned>(time.day))};
    if (!date.ok() || time.hour < 0 || time.hour > 23 || time.minute < 0 || time.minute > 59 ||
        time.second < 0 || time.second > 59) {
        return std::nullopt;
    }
    return sys_days(date) + hours(time.hour) + minutes(time.minute) + seconds(time.second);
}

PoiTime poiTimeAt(std::chrono::sys_seconds time) {
    using namespace std::chrono;
    // floor<days>, not truncation, keeps the time of day non-negative for times before 1970.
    const sys_days day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss clock{time - day};
    return PoiTime{static_cast<int>(date.year()),
                   static_cast<int>(unsigned(date.month())),
                   static_cast<int>(unsigned(date.day())),
                   static_cast<int>(clock.hours().count()),
                   static_cast<int>(clock.minutes().count()),
                   static_cast<int>(clock.seconds().count())};
}

void PoiStore::replaceRows(const std::vector<PoiRow>& rows, bool withAltitude) {
    ClearPoiGrid();
    views_.setGridHeaders();
    // Rows beyond kMaxPois are dropped without being counted in poisLeftOut.
    poiCount = static_cast<int>(std::min<std::size_t>(rows.size(), kMaxPois));
    poisLeftOut = 0;
    poiHasAltitude = withAltitude;
    for (int row = 1; row <= poiCount; ++row) {
        const PoiRow& cells = rows[static_cast<std::size_t>(row - 1)];
        for (std::size_t c = 0; c < cells.size(); ++c) {
            views_.gridPoi.setCell(static_cast<int>(c), row, cells[c]);
        }
    }
    views_.btnSavePoi.setEnabled(poiCount > 0);
    views_.btnStorePoi.setEnabled(poiCount > 0);
    markKept();
}

bool PoiStore::changedSinceKept() const {
    // Compares the first 5 columns of the filled rows with the kept text. An empty first time cell
    // means nothing is held.
    return !views_.gridPoi.cell(0, 1).empty() && views_.gridPoi.filledRowsText(5) != kept_;
}

std::optional<PoiTime> shiftPoiTime(const PoiTime& time, int hours) {
    const auto instant = poiInstant(time);
    if (!instant) {
        return std::nullopt;
    }
    // Shifts cross day and month boundaries: 2024/03/01 01:00 shifted by -2 hours gives 2024/02/29
    // 23:00.
    return poiTimeAt(*instant + std::chrono::hours(hours));
}

std::string poiTimeText(const PoiTime& t) {
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, "%4d/%02d/%02d %02d:%02d:%02d", t.year,
                                t.month, t.day, t.hour, t.minute, t.second);
    // snprintf returns the length it wrote; a negative result yields an empty string.
    return std::string(buffer, static_cast<std::size_t>(std::max(n, 0)));
}

// Accepts only "Y/M/D h:m:s" with a single space, such as "2024/3/1 1:2:3". Field ranges are left
// to poiInstant.
std::optional<PoiTime> parsePoiTime(std::string_view text) {
    int fields[6];
    const char separators[] = {'/', '/', ' ', ':', ':'};
    for (int i = 0; i < 6; ++i) {
        std::size_t end = i < 5 ? text.find(separators[i]) : text.size();
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        const auto number = wholeNumber(text.substr(0, end));
        if (!number) {
            return std::nullopt;
        }
        fields[i] = *number;
        // The last field takes the rest of the text, so any trailing characters make wholeNumber
        // fail.
        text.remove_prefix(i < 5 ? end + 1 : end);
    }
    return PoiTime{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]};
}

bool shiftShownPoiTimes(PoiStore& pois, int hours) {
    // True means a shift was applied to a non-empty grid. Rows whose time does not parse keep
    // their text.
    if (hours == 0 || pois.poiCount == 0) {
        return false;
    }
    form::StringGrid& grid = pois.views().gridPoi;
    for (int row = 1; row <= pois.poiCount; ++row) {
        const auto shown = parsePoiTime(grid.cell(0, row));
        const auto shifted = shown ? shiftPoiTime(*shown, hours) : std::nullopt;
        if (shifted) {
            grid.setCell(0, row, poiTimeText(*shifted));
        }
    }
    return true;
}

std::string poisLeftOutMessage(int count, int limit) {
    if (count == 0) {
        return {};
    }
    return "The POI page holds at most " + std::to_string(limit) +
           " POIs here. Left out: " + std::to_string(count) + " POI(s).";
}

int poiLimitForLink(std::uint8_t linkState) {
    // Serial links get the smaller kMaxSerialPois; every other link kind gets kMaxPois.
    return (linkState & form::kLinkKind) == form::kSerialLink ? kMaxSerialPois : kMaxPois;
}

bool decodePoiDirectory(std::span<const std::uint8_t> buffer, PoiStore& pois, int timeZoneHours,
                        std::string_view separator) {
    startDecode(pois);
    std::optional<std::size_t> active;
    // The scan ends at the first fully erased entry or at the end of the buffer. The first entry
    // with a non-zero word at bytes 8 and 9 is the active one.
    for (std::size_t e = 0; e < kDirectoryEntries; ++e) {
        const std::size_t at = e * kDirectoryEntrySize;
        if (at + kDirectoryEntrySize > buffer.size() ||
            allErased(buffer.subspan(at, kDirectoryEntrySize))) {
            break;
        }
        if (form::readLe<std::uint16_t>(buffer, at + 8) != 0) {
            active = at;
            break;
        }
    }
    if (!active) {
        return false;
    }
    const std::uint32_t address = form::readLe<std::uint32_t>(buffer, *active);
    // The length may be left erased: the records then end at the first erased one.
    const std::uint32_t stored = form::readLe<std::uint32_t>(buffer, *active + 4) / kShortRecord;
    if (address < kPoiRegionAddress) {
        return false;
    }
    // The entry holds an absolute address, and the buffer starts at kPoiRegionAddress.
    std::size_t at = address - kPoiRegionAddress;
    for (std::uint32_t i = 0; i < stored && at + kShortRecord <= buffer.size();
         ++i, at += kShortRecord) {
        const auto record = buffer.subspan(at, kShortRecord);
        if (allErased(record)) {
            break;
        }
        if (pois.poiCount >= kMaxPois) {
            // Records past the limit are still scanned, only to count them in poisLeftOut.
            ++pois.poisLeftOut;
            continue;
        }
        writeRow(pois, record, timeZoneHours, separator);
    }
    return finishDecode(pois);
}

bool decodePoiRecords(std::span<const std::uint8_t> buffer, std::uint32_t length, PoiStore& pois,
                      int timeZoneHours, std::string_view separator, int limit) {
    startDecode(pois);
    // The stated length is clipped to the buffer, and a trailing partial record is never read.
    const std::size_t end = std::min<std::size_t>(length, buffer.size());
    // The record form is decided once from byte 7 of the first record.
    pois.poiHasAltitude = end > 7 && buffer[7] == kAltitudeMark;
    const std::size_t size = pois.poiHasAltitude ? kLongRecord : kShortRecord;
    for (std::size_t at = 0; at + size <= end; at += size) {
        const auto record = buffer.subspan(at, size);
        if (record[0] >= kFirstByteLimit) {
            break;
        }
        if (pois.poiCount >= limit) {
            ++pois.poisLeftOut;
            continue;
        }
        writeRow(pois, record, timeZoneHours, separator);
    }
    return finishDecode(pois);
}

std::string poiRecordsFault(std::span<const std::uint8_t> records) {
    const bool longForm = records.size() > 7 && records[7] == kAltitudeMark;
    const std::size_t size = longForm ? kLongRecord : kShortRecord;
    // The loop stops at the first byte of 201 or more. Reading 40 short-form bytes ends with "it
    // ends inside POI 3 (8 of its 16 bytes)".
    for (std::size_t at = 0; at < records.size() && records[at] < kFirstByteLimit; at += size) {
        const std::string subject = "POI " + std::to_string(at / size + 1);
        if (at + size > records.size()) {
            return "it ends inside " + subject + " (" + std::to_string(records.size() - at) +
                   " of its " + std::to_string(size) + " bytes)";
        }
        if (const std::string fault = recordFault(records.subspan(at, size), longForm);
            !fault.empty()) {
            return subject + " " + fault;
        }
    }
    return {};
}

EncodeResult encodePoiDirectory(std::span<std::uint8_t> buffer, const PoiStore& pois,
                                int shownHours, std::string_view separator) {
    if (buffer.size() < kPoiRegionSize) {
        return {0, "The buffer is too small for the POI region."};
    }
    // Filling with 0xFF makes unused entries and records read as erased.
    std::fill(buffer.begin(), buffer.end(), 0xFF);
    const int count = std::clamp(pois.poiCount, 0, kMaxPois);
    if (count > 0) {
        // One active entry: records at region plus 4096, an erased length so the decoder reads up
        // to the first erased record, active word 1, and a checksum over the first 10 bytes stored
        // at byte 10.
        form::writeLe<std::uint32_t>(buffer, 0, kPoiRegionAddress + kRecordsOffset);
        form::writeLe<std::uint32_t>(buffer, 4, 0xFFFFFFFF);
        form::writeLe<std::uint16_t>(buffer, 8, 1);
        form::writeLe(buffer, 10, recordChecksum(buffer.first(10)));
    }
    EncodeResult result;
    for (int row = 1; row <= count; ++row) {
        const auto record = buffer.subspan(kRecordsOffset + kShortRecord * (row - 1), kShortRecord);
        if (!encodeRecord(record, pois.views().gridPoi, row, shownHours, separator, result.error)) {
            return result;
        }
    }
    // The length counts only written records: 3 POIs give 48 bytes.
    result.length = static_cast<std::uint32_t>(kShortRecord * count);
    return result;
}

EncodeResult encodePoiRecords(std::span<std::uint8_t> buffer, const PoiStore& pois, int shownHours,
                              std::string_view separator) {
    const int count = std::clamp(pois.poiCount, 0, kMaxPois);
    const std::size_t size = pois.poiHasAltitude ? kLongRecord : kShortRecord;
    // Room for kMaxPois records of the chosen size is required even when fewer POIs are held.
    if (buffer.size() < size * kMaxPois) {
        return {0, "The buffer is too small for the POI records."};
    }
    std::fill(buffer.begin(), buffer.end(), 0xFF);
    EncodeResult result;
    const form::StringGrid& grid = pois.views().gridPoi;
    for (int row = 1; row <= count; ++row) {
        const auto record = buffer.subspan(size * static_cast<std::size_t>(row - 1), size);
        if (!encodeRecord(record, grid, row, shownHours, separator, result.error)) {
            return result;
        }
        if (pois.poiHasAltitude) {
            const double altitude =
                form::parseCellNumber(grid.cell(4, row), separator).value_or(0) * 10;
            form::writeLe(record, 16, static_cast<std::int32_t>(std::lround(altitude)));
            form::writeLe<std::uint32_t>(record, 20, 0);
            // The mark in every record lets decodePoiRecords and poiRecordsFault detect the long
            // form.
            record[7] = kAltitudeMark;
        }
    }
    result.length = static_cast<std::uint32_t>(size * static_cast<std::size_t>(count));
    return result;
}

}  // namespace tramor::records
