/*
 * Decodes a logger's raw record dump into the tracks of a TrackWorkspace. decodeLoggerDump walks
 * the record slots page by page, stepping over each page's trailing bytes, and feeds each record
 * to DumpReader. A new track starts with the first valid record and at each record whose word
 * marks a segment start. DumpReader turns the earth-centred coordinates into time, latitude,
 * longitude, altitude and speed cells and adds up each track's length. Decoding ends at the
 * end-of-data word, at a zero coordinate, or when the workspace refuses a point. Once no more
 * tracks fit, segment starts are only counted in leftOut.tracks. FinishTrackLoad runs only when no
 * zero coordinate stopped the walk.
 */
#include <algorithm>
#include <numbers>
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

constexpr std::uint16_t kEndOfData = 0xFFFF;
constexpr std::uint32_t kErasedWord = 0xFFFFFFFF;
constexpr std::uint32_t kTimeMask = 0x3FFFFFFF;
// Times below this lie after the device's 30-bit second counter wrapped.
constexpr std::uint32_t kWrapThreshold = 0x30000000;
constexpr std::uint32_t kWrapSpan = 0x40000000;

// Bits 11 to 13 of the word must equal 1, for example 0x0800.
bool startsSegment(std::uint16_t word) {
    return ((word >> 11) & 0x7) == 1;
}

// The time zone is added in seconds. A time below kWrapThreshold is read as lying one counter span
// later, so 0x10 becomes 0x40000010. A negative local time is clamped to 0, and GpsTimeToCalendar
// gets offset 0 because the zone is already applied.
std::string timeText(std::uint32_t t, int timeZoneHours) {
    std::int64_t local = static_cast<std::int64_t>(t) + timeZoneHours * 3600LL;
    if (t < kWrapThreshold) {
        local += kWrapSpan;
    }
    const tracks::CalendarTime c =
        tracks::GpsTimeToCalendar(static_cast<std::uint32_t>(std::max<std::int64_t>(local, 0)), 0);
    return tracks::formatPointTime(c.yearSince1900 + 1900, c.month, c.day, c.hour, c.minute,
                                   c.second);
}

class DumpReader {
  public:
    DumpReader(const TrackDecodeOptions& options, tracks::TrackWorkspace& store)
        : options_(options), store_(store) {}

    // Reads one record; false when decoding must end.
    bool read(Record record) {
        // The 16-bit word at byte 16 carries the segment bits and the speed.
        const auto word = form::readLe<std::uint16_t>(record, 16);
        if (word == kEndOfData) {
            return false;
        }
        // A record that fails its check is skipped without ending the decoding.
        if (!pointRecordValid(record)) {
            return true;
        }
        if (tableFull_) {
            // Only counted, so that the user learns how many tracks did not fit.
            if (startsSegment(word)) {
                ++store_.leftOut.tracks;
            }
            return true;
        }
        // Only the low 30 bits are the second counter.
        const std::uint32_t t = form::readLe<std::uint32_t>(record, 0) & kTimeMask;
        // The first valid record opens a track even when it does not mark a segment start.
        if (!haveTrack_ || startsSegment(word)) {
            if (!startTrack()) {
                tableFull_ = true;
                return true;
            }
            start_ = t;
        }
        tracks::TrackInfo& info = store_.currentTrack();
        // The duration runs from the track's first point. It is 0 when the counter goes backwards.
        info.durationSeconds = t >= start_ ? t - start_ : 0;

        const double x = form::readLe<std::int32_t>(record, 4);
        const double y = form::readLe<std::int32_t>(record, 8);
        const double z = form::readLe<std::int32_t>(record, 12);
        // Any zero coordinate ends the whole dump, and finish then reports false.
        if (x == 0 || y == 0 || z == 0) {
            stopped_ = true;
            return false;
        }
        const auto shifted = tracks::HelmertShift({x, y, z, 0, 0, 0});
        const auto geo = tracks::EcefToGeodetic(shifted.x, shifted.y, shifted.z);
        const auto sep = options_.decimalSeparator;

        tracks::TrackRow row;
        row[0] = timeText(t, options_.timeZoneHours);
        // Positions take the exact factor: pi as 3.14159 would move every
        // logged point by 4 to 9 metres.
        constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;
        row[1] = tracks::formatDegrees(geo.latitude * kDegreesPerRadian, sep);
        row[2] = tracks::formatDegrees(geo.longitude * kDegreesPerRadian, sep);
        row[3] = tracks::formatAltitude(geo.height, sep);
        // The low 10 bits give speed in 0.1 m/s, so 100 is 10 m/s, which kKmhPerMetrePerSecond
        // turns into km/h.
        row[4] = form::formatGeneral((word & 0x3FF) * 0.1 * tracks::kKmhPerMetrePerSecond, sep);

        info.distanceKm += tracks::GreatCircleKm(refLat_, refLng_, geo.latitude, geo.longitude);
        // The point, in radians, becomes the reference for the next point's distance.
        refLat_ = geo.latitude;
        refLng_ = geo.longitude;
        // When the workspace refuses the point, the decoding ends.
        return store_.AppendPoint(std::move(row));
    }

    // Ends the open track; false when decoding stopped at a zero coordinate.
    bool finish() {
        if (haveTrack_) {
            store_.EndTrack();
        }
        return !stopped_;
    }

  private:
    // The earlier track is closed before the next is added. Its name comes from the workspace's
    // trackCount, for example "Track0".
    bool startTrack() {
        if (haveTrack_) {
            store_.EndTrack();
        }
        haveTrack_ = store_.AddTrack("Track" + std::to_string(store_.trackCount), 0);
        // Each track measures its length from its own first point.
        refLat_ = 0;
        refLng_ = 0;
        return haveTrack_;
    }

    const TrackDecodeOptions& options_;
    tracks::TrackWorkspace& store_;
    bool haveTrack_ = false;
    bool tableFull_ = false;
    bool stopped_ = false;
    std::uint32_t start_ = 0;
    double refLat_ = 0;
    double refLng_ = 0;
};

}  // namespace

// The walk is driven by length, but reads never pass limit, which is also bounded by the buffer's
// size.
void decodeLoggerDump(std::span<const std::uint8_t> deviceBuffer, std::uint32_t length,
                      const TrackDecodeOptions& options, tracks::TrackWorkspace& store) {
    const std::size_t limit = std::min<std::size_t>(length, deviceBuffer.size());
    // A dump shorter than one record only clears leftOut. BeginTrackLoad is not called and the
    // workspace's tracks are left as they were.
    if (length < kRecordSize) {
        store.leftOut = {};
        return;
    }
    store.BeginTrackLoad();

    // The slot count is kSlotsPerPage for each whole page, plus the whole records in the part-page
    // remainder.
    const std::size_t slots =
        (length % kPageSize) / kRecordSize + (length / kPageSize) * kSlotsPerPage;
    DumpReader reader(options, store);
    std::size_t offset = 0;
    for (std::size_t s = 0; s < slots; ++s) {
        // A slot that starts with an erased word is taken as a page's trailing bytes. The offset
        // is checked first so the 4-byte read stays within limit.
        if (offset + 4 <= limit &&
            form::readLe<std::uint32_t>(deviceBuffer, offset) == kErasedWord) {
            offset += 16;  // steps over a page's trailing bytes
        }
        // The walk stops at the first record that would pass limit, or when the reader reports the
        // end.
        if (offset + kRecordSize > limit ||
            !reader.read(deviceBuffer.subspan(offset).first<kRecordSize>())) {
            break;
        }
        offset += kRecordSize;
    }
    if (reader.finish()) {
        store.FinishTrackLoad();
    }
}

}  // namespace tramor::records
