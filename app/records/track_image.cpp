/*
 * Decodes the device's track region image into the workspace's tracks. The first page is an index
 * of 20-byte entries, each giving a track's first and last point record address, its kind and its
 * point count. decodeTrackImage opens a track in the store for each usable entry and hands it to a
 * TrackReader. The reader steps through the 20-byte point records, passing the 16 spare bytes
 * after the 204 records of each 4096-byte page, and turns each sound record into a row while
 * adding up duration and distance. Store calls keep the order BeginTrackLoad, then AddTrack,
 * AppendPoint and EndTrack for each track, then FinishTrackLoad.
 */
#include <algorithm>
#include <chrono>
#include <string>

#include "form/bytes.h"
#include "form/number_text.h"
#include "records/record_checksum.h"
#include "records/track_decoding.h"
#include "tracks/cell_format.h"
#include "tracks/geodesy.h"
#include "tracks/track_point.h"

namespace tramor::records {

namespace {

using Record = std::span<const std::uint8_t, kRecordSize>;

constexpr std::size_t kIndexEntries = kSlotsPerPage;
constexpr std::uint32_t kFirstPointAddress = kTrackRegionAddress + kPageSize;
constexpr std::uint32_t kRegionEnd = kTrackRegionAddress + kTrackRegionSize;
constexpr double kMinimumSpeedKmh = 2;
constexpr double kMinimumStepKm = 0.01;

// One index entry: absolute device addresses of the first and last point record, the track kind
// from byte 15 and the point count from bytes 16 and 17.
struct IndexEntry {
    std::uint32_t first;
    std::uint32_t last;
    std::uint8_t kind;
    std::uint16_t count;
};

struct Position {
    double lat = 0;  // radians
    double lng = 0;
    bool isOrigin() const { return lat == 0 && lng == 0; }
};

bool allErased(std::span<const std::uint8_t> bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0xFF; });
}

IndexEntry readIndexEntry(Record entry) {
    return {form::readLe<std::uint32_t>(entry, 0), form::readLe<std::uint32_t>(entry, 4), entry[15],
            form::readLe<std::uint16_t>(entry, 16)};
}

// Only entries whose records lie in the point pages of the region can be read.
bool addressesUsable(const IndexEntry& entry) {
    return entry.first >= kFirstPointAddress && entry.last < kRegionEnd &&
           entry.first <= entry.last;
}

// The number of records the two addresses allow.
std::uint32_t recordLimit(const IndexEntry& entry) {
    const std::uint32_t span = entry.last - entry.first;
    // Each page boundary crossed takes off its 16 spare bytes. Example: first and last 60 bytes
    // apart within one page give 60 / 20 + 1 = 4 records.
    const std::uint32_t bytes = span - 16 * (span / kPageSize);
    return bytes / kRecordSize + 1;
}

// The packed device date and time; empty when it is not a calendar time.
std::optional<std::chrono::sys_seconds> packedTime(std::uint32_t packed) {
    using namespace std::chrono;
    // Bit 0 adds 12 to the four-bit hour, so hour field 3 with bit 0 set is 15:00; the year is
    // 2000 plus bits 10 to 15, the month bits 6 to 9, the day bits 1 to 5.
    const unsigned hour = ((packed >> 28) & 0xF) + ((packed & 1) ? 12 : 0);
    const unsigned minute = (packed >> 22) & 0x3F;
    const unsigned second = (packed >> 16) & 0x3F;
    const year_month_day date{year(2000 + static_cast<int>((packed >> 10) & 0x3F)),
                              month((packed >> 6) & 0xF), day((packed >> 1) & 0x1F)};
    if (!date.ok() || hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    return sys_days(date) + hours(hour) + minutes(minute) + seconds(second);
}

class TrackReader {
  public:
    TrackReader(std::span<const std::uint8_t> region, const TrackDecodeOptions& options,
                tracks::TrackWorkspace& store, const IndexEntry& entry)
        : region_(region), options_(options), store_(store), entry_(entry) {}

    void read() {
        // The point count is capped by what the two addresses allow.
        const std::uint32_t count = std::min<std::uint32_t>(entry_.count, recordLimit(entry_));
        // Slot of the first record within its page, so page ends are found by counting slots from
        // it.
        const std::size_t firstSlot = (entry_.first % kPageSize) / kRecordSize;
        std::size_t offset = entry_.first - kTrackRegionAddress;
        for (std::uint32_t i = 0; i < count; ++i) {
            if (offset + kRecordSize > region_.size() || store_.storeFull()) {
                return;
            }
            const Record record = region_.subspan(offset).first<kRecordSize>();
            // An erased record ends the track even before the count is reached.
            if (allErased(record)) {
                return;
            }
            readPoint(record);
            const bool lastSlotOfPage = (firstSlot + i) % kSlotsPerPage == kSlotsPerPage - 1;
            // Slot 203 is the last of a page; the step then also passes the 16 spare bytes and
            // lands on slot 0 of the next page.
            offset += lastSlotOfPage ? kRecordSize + 16 : kRecordSize;
        }
    }

  private:
    void readPoint(Record record) {
        const auto time = pointRecordValid(record)
                              ? packedTime(form::readLe<std::uint32_t>(record, 0))
                              : std::nullopt;
        // A bad checksum or an impossible date counts as a damaged point and adds no row.
        if (!time) {
            ++store_.leftOut.damagedPoints;
            return;
        }
        tracks::TrackInfo& info = store_.currentTrack();
        if (!start_) {
            start_ = time;
        } else {
            // Duration runs from the first sound point to the latest one; a time earlier than the
            // start gives 0.
            info.durationSeconds =
                static_cast<std::uint32_t>(std::max<std::int64_t>((*time - *start_).count(), 0));
        }
        // Coordinates and altitude are integers in units of 1e-5: 4852123 reads as 48.52123
        // degrees.
        const double lat = form::readLe<std::int32_t>(record, 4) * 0.001 * 0.01;
        const double lng = form::readLe<std::int32_t>(record, 8) * 0.001 * 0.01;
        const double alt = form::readLe<std::int32_t>(record, 12) * 0.001 * 0.01;
        const auto sep = options_.decimalSeparator;

        tracks::TrackRow row;
        // The stored time is taken as UTC and shown shifted by the chosen time zone.
        row[0] = tracks::formatPointTime(*time + std::chrono::hours(options_.timeZoneHours));
        row[1] = tracks::formatDegrees(lat, sep);
        row[2] = tracks::formatDegrees(lng, sep);
        row[3] = tracks::formatAltitude(alt, sep);
        double speedKmh = 0;
        if (entry_.kind == tracks::kHeartRateTrackKind) {
            // Heart-rate tracks take byte 16 as the speed in km/h and show byte 17 in the sixth
            // cell.
            speedKmh = record[16];
            row[4] = std::to_string(record[16]);
            row[5] = std::to_string(record[17]);
        } else {
            // The low 10 bits are tenths of m/s: 150 gives 15.0 m/s, then scaled to km/h.
            speedKmh = (form::readLe<std::uint16_t>(record, 16) & 0x3FF) * 0.1 *
                       tracks::kKmhPerMetrePerSecond;
            row[4] = form::formatGeneral(speedKmh, sep);
        }
        info.distanceKm +=
            stepKm({lat * tracks::radiansPerDegree, lng * tracks::radiansPerDegree}, speedKmh);
        store_.AppendPoint(std::move(row));
    }

    // Steps while standing (2 km/h or less) and steps under 10 m count nothing;
    // a short step keeps the older reference so slow drift still adds up.
    double stepKm(const Position& here, double speedKmh) {
        // The first point of a track becomes the reference.
        if (reference_.isOrigin()) {
            reference_ = here;
        }
        if (speedKmh <= kMinimumSpeedKmh) {
            return 0;
        }
        const double d = tracks::GreatCircleKm(reference_.lat, reference_.lng, here.lat, here.lng);
        if (d < kMinimumStepKm) {
            return 0;
        }
        // Only a counted step moves the reference: points 4 m apart add nothing until the third
        // lies 12 m from it, and then 12 m is counted.
        reference_ = here;
        return d;
    }

    std::span<const std::uint8_t> region_;
    const TrackDecodeOptions& options_;
    tracks::TrackWorkspace& store_;
    IndexEntry entry_;
    Position reference_;
    std::optional<std::chrono::sys_seconds> start_;
};

}  // namespace

void decodeTrackImage(std::span<const std::uint8_t> deviceBuffer, const TrackDecodeOptions& options,
                      tracks::TrackWorkspace& store) {
    const auto region =
        deviceBuffer.first(std::min<std::size_t>(deviceBuffer.size(), kTrackRegionSize));
    store.BeginTrackLoad();
    for (std::size_t n = 0; n < kIndexEntries; ++n) {
        if ((n + 1) * kRecordSize > region.size()) {
            break;
        }
        const Record slot = region.subspan(n * kRecordSize).first<kRecordSize>();
        // An erased slot ends the index; later slots are not read.
        if (allErased(slot)) {
            break;
        }
        const IndexEntry entry = readIndexEntry(slot);
        if (!addressesUsable(entry)) {
            continue;
        }
        // A full store still counts each further usable entry as a left-out track, so the count
        // covers the whole index.
        if (store.storeFull()) {
            ++store.leftOut.tracks;
            continue;
        }
        const bool heartRate = entry.kind == tracks::kHeartRateTrackKind;
        // Tracks are named by their index slot, so skipped entries leave gaps in the numbering.
        if (!store.AddTrack("Track" + std::to_string(n),
                            heartRate ? tracks::kHeartRateTrackKind : 0)) {
            continue;
        }
        TrackReader(region, options, store, entry).read();
        store.EndTrack();
    }
    store.FinishTrackLoad();
}

}  // namespace tramor::records
