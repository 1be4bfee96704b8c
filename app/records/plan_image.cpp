/*
 * Converts between device plan images in two formats and the plan grids of a PlanStore, and judges
 * whether an image can be taken. Format 1 holds one plan: a 20-byte header, 72-byte points with
 * the name at byte 0 and the coordinates at 64, then a character table and its glyphs. Format 2
 * has a header of kPlanInfoSize bytes for each plan from byte 0, 40-byte points from byte 4096
 * with the coordinates at 32, and one table and glyph area shared by all plans. Names are stored
 * as 16-bit indices into the table, and every entry gets a 22-byte glyph from a GlyphRenderer.
 * Decoders take what they can, while the fault functions name the first problem as a phrase.
 */
#include "records/plan_image.h"

#include <algorithm>
#include <cstdio>

#include "form/bytes.h"
#include "form/utf.h"
#include "records/device_coordinates.h"
#include "records/record_checksum.h"

namespace tramor::records {

namespace {

constexpr std::size_t kV1HeaderSize = 20;
constexpr std::size_t kV1PointSize = 72;
// Name slots are 16 bits each, and the last one is always left 0.
constexpr std::size_t kV1NameSlots = kSinglePlanNameLength + 1;  // and the closing 0
// Offset of the first point within a multi-plan image.
constexpr std::size_t kV2PointsOffset = 4096;
constexpr std::size_t kV2PointSize = 40;
constexpr std::size_t kV2NameSlots = kMultiPlanNameLength + 1;  // and the closing 0
// Device address of that first point. Headers store point places as addresses, and subtracting
// kPlanRegionAddress gives the buffer offset.
constexpr std::uint32_t kV2FirstPointAddress = kPlanRegionAddress + kV2PointsOffset;

std::uint16_t formatOf(std::span<const std::uint8_t> buffer) {
    // A buffer shorter than one word has format 0.
    return buffer.size() >= 2 ? form::readLe<std::uint16_t>(buffer, 0) : 0;
}

bool headerValid(std::span<const std::uint8_t> header, std::size_t checksumAt) {
    // The checksum covers the bytes before checksumAt and sits there as a little-endian word. A
    // header too short to hold it fails.
    return header.size() >= checksumAt + 2 && recordChecksum(header.first(checksumAt)) ==
                                                  form::readLe<std::uint16_t>(header, checksumAt);
}

// Reads a name stored as character indices into the table at `tableOffset`.
std::string readName(std::span<const std::uint8_t> buffer, std::size_t at, std::size_t slots,
                     std::uint32_t tableOffset) {
    std::u16string name;
    // Reading stops at the slot count, at the buffer's end, or at index 0.
    for (std::size_t i = 0; i < slots && at + 2 * i + 2 <= buffer.size(); ++i) {
        const auto index = form::readLe<std::uint16_t>(buffer, at + 2 * i);
        if (index == 0) {
            break;
        }
        // Each entry is 2 bytes from the table's start, with entry 0 the reserved one. An entry
        // beyond the buffer is skipped, not ended on.
        const std::size_t entry = tableOffset + 2 * static_cast<std::size_t>(index);
        if (entry + 2 <= buffer.size()) {
            name += static_cast<char16_t>(form::readLe<std::uint16_t>(buffer, entry));
        }
    }
    return form::utf16ToUtf8(name);
}

// Writes a name as character indices; names longer than the slots are cut.
void writeName(std::span<std::uint8_t> buffer, std::size_t at, std::size_t slots,
               const NameCharTable& table, const std::string& name) {
    // Every slot is cleared first, so the unused ones read as the end of the name.
    std::fill_n(buffer.begin() + static_cast<std::ptrdiff_t>(at), 2 * slots, 0);
    const std::u16string text = form::utf8ToUtf16(name);
    // i + 1 < slots keeps the last slot 0, so at most slots − 1 characters are stored. A character
    // missing from the table is stored as 0, which ends the name on reading.
    for (std::size_t i = 0; i < text.size() && i + 1 < slots; ++i) {
        form::writeLe(buffer, at + 2 * i, charIndexOf(table, text[i]));
    }
}

void writeTableAndGlyphs(std::span<std::uint8_t> buffer, std::size_t tableOffset,
                         std::size_t glyphOffset, const NameCharTable& table,
                         GlyphRenderer& glyphs) {
    // Entry i sits at tableOffset + 2·i and its glyph at glyphOffset + 22·i. Entry 0 gets an
    // all-zero glyph and is never rendered.
    for (std::size_t i = 0; i < table.entries.size(); ++i) {
        form::writeLe<std::uint16_t>(buffer, tableOffset + 2 * i, table.entries[i]);
        const GlyphBitmap glyph = i == 0 ? GlyphBitmap{} : glyphs.renderGlyph(table.entries[i]);
        std::copy(glyph.begin(), glyph.end(),
                  buffer.begin() + static_cast<std::ptrdiff_t>(glyphOffset + kGlyphSize * i));
    }
}

struct PointCells {
    std::string name;
    DevicePosition position;
};

// Reads a row's coordinates for the device; an error names the row and the cells.
std::optional<PointCells> pointCells(const form::StringGrid& grid, int row,
                                     std::string_view separator, std::string& error) {
    std::string fault;
    // Column 0 holds the name, column 1 the latitude and column 2 the longitude.
    const auto position = devicePosition(grid.cell(1, row), grid.cell(2, row), separator, fault);
    if (!position) {
        // For example: Point 3 ("Hill") has a position that is not a number: "x", "5".
        error = "Point " + std::to_string(row) + " (\"" + grid.cell(0, row) + "\") " + fault + ".";
        return std::nullopt;
    }
    return PointCells{grid.cell(0, row), *position};
}

std::u16string namesOfRows(const form::StringGrid& grid) {
    std::u16string text;
    // Rows are read from row 1 up to the first empty name, so later rows add no characters to the
    // table.
    for (int row = 1; row < grid.rowCount() && !grid.cell(0, row).empty(); ++row) {
        text += form::utf8ToUtf16(grid.cell(0, row));
    }
    return text;
}

void writePointRow(form::StringGrid& grid, int row, const std::string& name,
                   std::span<const std::uint8_t> point, std::size_t coordinatesAt,
                   std::string_view separator) {
    // The two coordinates sit as little-endian int32 values at coordinatesAt and 4 bytes after it.
    grid.setCell(0, row, name);
    grid.setCell(1, row,
                 coordinateText(form::readLe<std::int32_t>(point, coordinatesAt), separator));
    grid.setCell(2, row,
                 coordinateText(form::readLe<std::int32_t>(point, coordinatesAt + 4), separator));
}

// Decodes the single-plan points into gridPlan, and into `copyTo` as well when given.
void decodeV1Points(std::span<const std::uint8_t> buffer, PlanStore& plans,
                    std::string_view separator, form::StringGrid* copyTo) {
    // The count is capped at kMaxPlanPoints. planPointCount follows each row written, so it ends
    // as the number actually read.
    const std::uint16_t count = form::readLe<std::uint16_t>(buffer, 2);
    const std::uint32_t tableOffset = form::readLe<std::uint32_t>(buffer, 4);
    form::StringGrid& grid = plans.views().gridPlan;
    for (int i = 0; i < std::min<int>(count, kMaxPlanPoints); ++i) {
        const std::size_t at = kV1HeaderSize + kV1PointSize * static_cast<std::size_t>(i);
        if (at + kV1PointSize > buffer.size()) {
            break;
        }
        const auto point = buffer.subspan(at, kV1PointSize);
        const std::string name = readName(buffer, at, kV1NameSlots, tableOffset);
        writePointRow(grid, i + 1, name, point, 64, separator);
        if (copyTo != nullptr) {
            copyTo->copyRowFrom(grid, i + 1, i + 1);
        }
        plans.planPointCount = i + 1;
    }
}

// Reads the headers and points of a multi-plan image after the plans held.
void readV2Plans(std::span<const std::uint8_t> buffer, PlanStore& plans,
                 std::string_view separator) {
    // Headers are read from the start of the image. Reading stops at the first one that is not
    // format 2 or fails its checksum at byte 50.
    for (std::size_t k = 0; k < kMaxPlans; ++k) {
        const std::size_t at = kPlanInfoSize * k;
        if (at + kPlanInfoSize > buffer.size()) {
            break;
        }
        const auto header = buffer.subspan(at, kPlanInfoSize);
        if (form::readLe<std::uint16_t>(header, 0) != 2 || !headerValid(header, 50)) {
            break;
        }
        // Once the store is full, every further valid header is only counted as left out.
        if (plans.planCount >= kMaxPlans) {
            ++plans.plansLeftOut;
            continue;
        }
        // Plans are added after those already held, at index planCount.
        const int plan = plans.planCount;
        PlanInfo info = PlanInfo::fromBytes(header.first<kPlanInfoSize>());
        info.pointCount = static_cast<std::uint16_t>(std::min(info.points(), kMaxPlanPoints));
        plans.planInfos[static_cast<std::size_t>(plan)] = info;
        plans.views().gridPlanName.setCell(
            0, plan + 1, readName(buffer, at + 16, kV2NameSlots, info.tableOffset));
        form::StringGrid& store = plans.store(plan);
        store.clearAll();
        for (int i = 0; i < info.pointCount; ++i) {
            // The device address is turned into a buffer offset. Points are 40 bytes apart from
            // the plan's first one.
            const std::size_t point = static_cast<std::size_t>(info.firstPointAddress) -
                                      kPlanRegionAddress +
                                      kV2PointSize * static_cast<std::size_t>(i);
            // An address before the region, or a point past the buffer, ends that plan's points.
            // The plan is still kept.
            if (info.firstPointAddress < kPlanRegionAddress ||
                point + kV2PointSize > buffer.size()) {
                break;
            }
            writePointRow(store, i + 1, readName(buffer, point, kV2NameSlots, info.tableOffset),
                          buffer.subspan(point, kV2PointSize), 32, separator);
        }
        ++plans.planCount;
    }
}

// The character table that an image's names index, as its offsets place it.
struct TableSpan {
    std::size_t at = 0;
    std::size_t entries = 0;
};

// "U+FFFF" or "0x0102": a 16-bit value in hexadecimal after `prefix`.
std::string hexText(const char* prefix, std::uint16_t value) {
    // For example, "U+" with 0x41 gives "U+0041".
    char text[16];
    std::snprintf(text, sizeof text, "%s%04X", prefix, value);
    return text;
}

std::string endsBefore(std::size_t size, const std::string& what) {
    return "it ends at byte " + std::to_string(size) + ", before " + what;
}

// Places the table between its offset and the glyphs; `owner` names whose it is.
std::string tableFault(std::span<const std::uint8_t> image, std::uint32_t tableOffset,
                       std::uint32_t glyphOffset, const std::string& owner, TableSpan& table) {
    // The table must end exactly where the glyphs start, with a whole number of 2-byte entries,
    // and entry 0 is counted. A table at 100 with glyphs at 110 has 5 entries, and its glyphs need
    // bytes up to 110 + 22·5 = 220.
    if (glyphOffset <= tableOffset || (glyphOffset - tableOffset) % 2 != 0) {
        return "the character table of " + owner + " does not end where its glyphs start";
    }
    table = {tableOffset, (glyphOffset - tableOffset) / 2};
    if (glyphOffset + kGlyphSize * table.entries > image.size()) {
        return endsBefore(image.size(), "the character glyphs of " + owner);
    }
    return {};
}

// Why the name stored at `at` cannot be read; "" when it can.
std::string nameFault(std::span<const std::uint8_t> image, std::size_t at, std::size_t slots,
                      const TableSpan& table) {
    // Checking stops at slot count or index 0. An index must fall within the table's entries.
    for (std::size_t i = 0; i < slots; ++i) {
        const auto index = form::readLe<std::uint16_t>(image, at + 2 * i);
        if (index == 0) {
            break;
        }
        if (index >= table.entries) {
            // The message gives the table's size without the reserved entry 0.
            return "has a name with character " + std::to_string(index) + " of a table of " +
                   std::to_string(table.entries - 1);
        }
        const auto unit = form::readLe<std::uint16_t>(image, table.at + 2 * std::size_t{index});
        // The table entry the index points to must be a unit that isNameUnit accepts.
        if (!form::isNameUnit(unit)) {
            return "has a name with a character no name can hold (" + hexText("U+", unit) + ")";
        }
    }
    return {};
}

// Why a point (its name, then its position at `coordinatesAt`) cannot be taken.
std::string pointFault(std::span<const std::uint8_t> image, std::size_t at, std::size_t slots,
                       std::size_t coordinatesAt, const TableSpan& table,
                       const std::string& subject) {
    // The name is checked before the position, and the first fault is the one reported.
    std::string fault = nameFault(image, at, slots, table);
    if (fault.empty()) {
        fault = positionFault(form::readLe<std::int32_t>(image, at + coordinatesAt),
                              form::readLe<std::int32_t>(image, at + coordinatesAt + 4));
    }
    // The subject is prefixed, for example "point 2 lies off the globe (95.00000, 10.00000)".
    return fault.empty() ? fault : subject + " " + fault;
}

std::string tooManyPoints(const std::string& subject, int points) {
    return subject + " gives " + std::to_string(points) + " points where a plan holds at most " +
           std::to_string(kMaxPlanPoints);
}

// The checks run in this order: size, checksum, point count, length, table place, table and
// glyphs, then each point. The first fault found is returned.
std::string singlePlanFault(std::span<const std::uint8_t> image) {
    if (image.size() < kV1HeaderSize) {
        return "it is shorter than a plan header (" + std::to_string(image.size()) + " bytes)";
    }
    if (!headerValid(image, 18)) {
        return "its header fails its checksum";
    }
    const std::uint16_t count = form::readLe<std::uint16_t>(image, 2);
    if (count > kMaxPlanPoints) {
        return tooManyPoints("its header", count);
    }
    const std::uint32_t length = form::readLe<std::uint32_t>(image, 12);
    // Once the stated length lies within the image, the later checks look only at its first length
    // bytes.
    if (length > image.size()) {
        return "it ends at byte " + std::to_string(image.size()) + " where its header gives " +
               std::to_string(length) + " bytes";
    }
    const auto whole = image.first(length);
    const std::uint32_t tableOffset = form::readLe<std::uint32_t>(image, 4);
    // The table must start at or after the end of the last point.
    if (tableOffset < kV1HeaderSize + kV1PointSize * count) {
        return "its character table lies among its points";
    }
    TableSpan table;
    if (auto fault = tableFault(whole, tableOffset, form::readLe<std::uint32_t>(image, 8),
                                "the plan", table);
        !fault.empty()) {
        return fault;
    }
    for (std::size_t i = 0; i < count; ++i) {
        auto fault = pointFault(whole, kV1HeaderSize + kV1PointSize * i, kV1NameSlots, 64, table,
                                "point " + std::to_string(i + 1));
        if (!fault.empty()) {
            return fault;
        }
    }
    return {};
}

// Whether the points of a plan lie in the point area and within the image.
std::string pointsPlaceFault(std::span<const std::uint8_t> image, const PlanInfo& info,
                             const std::string& subject) {
    // A plan with no points has no point place to check.
    if (info.points() == 0) {
        return {};
    }
    // Points must start at or after the point area, which begins 4096 bytes into the region.
    if (info.firstPointAddress < kV2FirstPointAddress) {
        return "the points of " + subject + " start before the point area";
    }
    const std::size_t first = info.firstPointAddress - kPlanRegionAddress;
    if (first + kV2PointSize * static_cast<std::size_t>(info.points()) > image.size()) {
        return endsBefore(image.size(), "the points of " + subject);
    }
    return {};
}

std::string pointsFault(std::span<const std::uint8_t> image, const PlanInfo& info,
                        const TableSpan& table, const std::string& subject) {
    // The places are assumed to have passed pointsPlaceFault already, as multiPlanFault checks
    // them first.
    const std::size_t first = info.firstPointAddress - kPlanRegionAddress;
    for (int i = 0; i < info.points(); ++i) {
        auto fault =
            pointFault(image, first + kV2PointSize * static_cast<std::size_t>(i), kV2NameSlots, 32,
                       table, "point " + std::to_string(i + 1) + " of " + subject);
        if (!fault.empty()) {
            return fault;
        }
    }
    return {};
}

// Each header is checked until the first word that is not 2. Within a plan, the order is header,
// point count, point place, table, name, then points.
std::string multiPlanFault(std::span<const std::uint8_t> image) {
    for (std::size_t k = 0; k < kMaxPlans; ++k) {
        const std::size_t at = kPlanInfoSize * k;
        if (at + 2 > image.size() || form::readLe<std::uint16_t>(image, at) != 2) {
            break;
        }
        const std::string subject = "plan " + std::to_string(k + 1);
        if (at + kPlanInfoSize > image.size()) {
            return "it ends at byte " + std::to_string(image.size()) + ", inside the header of " +
                   subject;
        }
        const auto header = image.subspan(at, kPlanInfoSize);
        if (!headerValid(header, 50)) {
            return subject + " fails its header checksum";
        }
        const PlanInfo info = PlanInfo::fromBytes(header.first<kPlanInfoSize>());
        if (info.points() > kMaxPlanPoints) {
            return tooManyPoints(subject, info.points());
        }
        TableSpan table;
        std::string fault = pointsPlaceFault(image, info, subject);
        if (fault.empty()) {
            fault = tableFault(image, info.tableOffset, info.glyphOffset, subject, table);
        }
        if (fault.empty()) {
            fault = nameFault(image, at + 16, kV2NameSlots, table);
            fault = fault.empty() ? fault : subject + " " + fault;
        }
        if (fault.empty()) {
            fault = pointsFault(image, info, table, subject);
        }
        if (!fault.empty()) {
            return fault;
        }
    }
    return {};
}

}  // namespace

PlanShow decodePlanImageV1(std::span<const std::uint8_t> buffer, PlanStore& plans,
                           std::string_view separator) {
    // The shown plan is reset and the buttons disabled before anything is read. A format-2 buffer
    // then returns DrawShownPlan without decoding points.
    plans.ClearPlanGrid();
    plans.views().gridPlan.setRow(1);
    plans.enablePlanButtons(false);
    plans.writeHeaders();
    plans.planPointCount = 0;
    if (formatOf(buffer) == 2) {
        return {PlanShow::Kind::DrawShownPlan};
    }
    // A header that fails its checksum leaves the cleared grid and returns an empty PlanShow.
    if (!headerValid(buffer, 18)) {
        return {};
    }
    decodeV1Points(buffer, plans, separator, nullptr);
    if (plans.planPointCount < 1) {
        return {};
    }
    // The buttons come back on only when at least one point was read.
    plans.enablePlanButtons(true);
    return {PlanShow::Kind::DrawShownPlan};
}

EncodeResult encodePlanImageV1(std::span<std::uint8_t> buffer, PlanStore& plans,
                               GlyphRenderer& glyphs, std::string_view separator) {
    // The whole buffer is set to 0xFF, so unused bytes read as erased, and only the 20-byte header
    // is zeroed before it is filled.
    if (buffer.size() < kSinglePlanRegionSize) {
        return {0, "The buffer is too small for a plan image."};
    }
    std::fill(buffer.begin(), buffer.end(), 0xFF);
    const form::StringGrid& grid = plans.views().gridPlan;
    const int count = std::clamp(plans.planPointCount, 0, kMaxPlanPoints);
    // The table comes from the names in gridPlan rows up to the first empty one.
    const NameCharTable table = buildCharTable(namesOfRows(grid));
    std::fill_n(buffer.begin(), kV1HeaderSize, 0);
    form::writeLe<std::uint16_t>(buffer, 0, 1);
    form::writeLe<std::uint16_t>(buffer, 2, static_cast<std::uint16_t>(count));
    EncodeResult result;
    // At the first row that cannot be stored, the error is returned and length stays 0.
    for (int j = 1; j <= count; ++j) {
        const auto cells = pointCells(grid, j, separator, result.error);
        if (!cells) {
            return result;
        }
        const std::size_t at = kV1HeaderSize + kV1PointSize * static_cast<std::size_t>(j - 1);
        writeName(buffer, at, kV1NameSlots, table, cells->name);
        form::writeLe(buffer, at + 64, cells->position.latitude);
        form::writeLe(buffer, at + 68, cells->position.longitude);
    }
    // The table follows the last point, the glyphs follow the table, and the length ends after the
    // glyphs. With 2 points and 4 entries, the table is at 20 + 144 = 164, the glyphs at 172, and
    // the length is 172 + 88 = 260.
    const std::size_t tableOffset = kV1HeaderSize + kV1PointSize * static_cast<std::size_t>(count);
    const std::size_t glyphOffset = tableOffset + 2 * table.entries.size();
    const std::size_t length = glyphOffset + kGlyphSize * table.entries.size();
    form::writeLe(buffer, 4, static_cast<std::uint32_t>(tableOffset));
    form::writeLe(buffer, 8, static_cast<std::uint32_t>(glyphOffset));
    form::writeLe(buffer, 12, static_cast<std::uint32_t>(length));
    // The checksum covers bytes 0 to 17, so it is written only after the offsets and the length.
    form::writeLe(buffer, 18, recordChecksum(buffer.first(18)));
    writeTableAndGlyphs(buffer, tableOffset, glyphOffset, table, glyphs);
    result.length = static_cast<std::uint32_t>(length);
    return result;
}

PlanShow decodePlanImageV2(std::span<const std::uint8_t> buffer, PlanStore& plans,
                           std::string_view separator) {
    // All held plans are replaced, and the first one is shown.
    plans.ClearPlanGrid();
    plans.views().gridPlanName.clearColumn(0);
    plans.writeHeaders();
    plans.views().gridPlanName.setRow(1);
    plans.planCount = 0;
    readV2Plans(buffer, plans, separator);
    if (plans.planCount == 0) {
        plans.enablePlanButtons(false);
        return {};
    }
    plans.enablePlanButtons(true);
    return {PlanShow::Kind::ShowStoredPlan, 0};
}

PlanShow appendPlanImageV2(std::span<const std::uint8_t> buffer, PlanStore& plans,
                           std::string_view separator) {
    // planCount is not reset, so the image's plans are added after the ones held. The last plan is
    // shown.
    plans.ClearPlanGrid();
    plans.writeHeaders();
    readV2Plans(buffer, plans, separator);
    if (plans.planCount < 1) {
        return {};
    }
    plans.views().gridPlanName.setRow(plans.planCount);
    plans.enablePlanButtons(true);
    return {PlanShow::Kind::ShowStoredPlan, plans.planCount - 1};
}

PlanShow addPlanImage(std::span<const std::uint8_t> buffer, PlanStore& plans,
                      std::string_view separator) {
    // plansLeftOut counts again from 0 on each call.
    plans.plansLeftOut = 0;
    if (formatOf(buffer) == 2) {
        return appendPlanImageV2(buffer, plans, separator);
    }
    // When the store is full, a format-1 image is not taken. It is still counted as left out when
    // its checksum holds.
    if (plans.planCount >= kMaxPlans) {
        if (headerValid(buffer, 18)) {
            ++plans.plansLeftOut;
        }
        return {};
    }
    plans.ClearPlanGrid();
    plans.views().gridPlan.setRow(1);
    if (plans.planCount == 0) {
        plans.enablePlanButtons(false);
    }
    plans.writeHeaders();
    // A bad header leaves the held plans and shows the last one, if there is one.
    if (!headerValid(buffer, 18)) {
        return plans.planCount > 0 ? PlanShow{PlanShow::Kind::ShowStoredPlan, plans.planCount - 1}
                                   : PlanShow{};
    }
    const int plan = plans.planCount;
    PlanInfo& info = plans.planInfos[static_cast<std::size_t>(plan)];
    info = PlanInfo{};
    // The single plan becomes one more multi-plan entry. Its header fields come from the format-1
    // header, and its title is "Plan<n>".
    info.format = 2;
    info.pointCount = static_cast<std::uint16_t>(
        std::min<int>(form::readLe<std::uint16_t>(buffer, 2), kMaxPlanPoints));
    info.tableOffset = form::readLe<std::uint32_t>(buffer, 4);
    info.glyphOffset = form::readLe<std::uint32_t>(buffer, 8);
    info.reserved = form::readLe<std::uint16_t>(buffer, 16);
    info.checksum = form::readLe<std::uint16_t>(buffer, 18);
    const std::string name = "Plan" + std::to_string(plan);
    info.setTitle(name);
    plans.views().gridPlanName.setCell(0, plan + 1, name);
    plans.store(plan).clearAll();
    plans.planPointCount = 0;
    // The points go into gridPlan and into the plan's own store.
    decodeV1Points(buffer, plans, separator, &plans.store(plan));
    // The plan counts even when it has no points, but only a plan with points gets shown and gets
    // the buttons.
    ++plans.planCount;
    if (plans.planPointCount < 1) {
        return {};
    }
    plans.views().gridPlanName.setRow(plan + 1);
    plans.enablePlanButtons(true);
    return {PlanShow::Kind::DrawShownPlan};
}

EncodeResult encodePlanImageV2(std::span<std::uint8_t> buffer, PlanStore& plans,
                               GlyphRenderer& glyphs, std::string_view separator) {
    // The image always has the full multi-plan length. With no plans, it is all 0xFF.
    if (buffer.size() < kMultiPlanImageSize) {
        return {0, "The buffer is too small for a plan image."};
    }
    std::fill(buffer.begin(), buffer.end(), 0xFF);
    EncodeResult result;
    result.length = kMultiPlanImageSize;
    const int planCount = std::clamp(plans.planCount, 0, kMaxPlans);
    if (planCount == 0) {
        return result;
    }
    // The shared table covers the plan titles and the point names of every stored plan.
    std::u16string text = namesOfRows(plans.views().gridPlanName);
    for (int k = 0; k < planCount; ++k) {
        text += namesOfRows(plans.store(k));
    }
    const NameCharTable table = buildCharTable(text);

    std::size_t offset = kV2PointsOffset;
    std::uint32_t address = kV2FirstPointAddress;
    // A scratch buffer lets writeName turn the title into indices, which are copied into the
    // header's name.
    std::vector<std::uint8_t> nameSlots(2 * kV2NameSlots);
    for (int k = 0; k < planCount; ++k) {
        PlanInfo& info = plans.planInfos[static_cast<std::size_t>(k)];
        const int points = std::min(info.points(), kMaxPlanPoints);
        writeName(nameSlots, 0, kV2NameSlots, table, plans.listTitle(k));
        for (std::size_t i = 0; i < kV2NameSlots; ++i) {
            info.name[i] = form::readLe<std::uint16_t>(nameSlots, 2 * i);
        }
        // Points are laid out back to back from the point area, so each plan's first address
        // follows the previous plan's last point.
        info.firstPointAddress = address;
        for (int row = 1; row <= points; ++row) {
            const auto cells = pointCells(plans.store(k), row, separator, result.error);
            if (!cells) {
                // The error is prefixed with the plan's title.
                result.error = plans.listTitle(k) + ": " + result.error;
                return result;
            }
            writeName(buffer, offset, kV2NameSlots, table, cells->name);
            form::writeLe(buffer, offset + 32, cells->position.latitude);
            form::writeLe(buffer, offset + 36, cells->position.longitude);
            offset += kV2PointSize;
            address += kV2PointSize;
        }
    }
    // The single table and glyph area follows the last plan's points, and every header points to
    // it.
    const std::size_t tableOffset = offset;
    const std::size_t glyphOffset = tableOffset + 2 * table.entries.size();
    for (int k = 0; k < planCount; ++k) {
        PlanInfo& info = plans.planInfos[static_cast<std::size_t>(k)];
        info.format = 2;
        info.pointCount = static_cast<std::uint16_t>(std::min(info.points(), kMaxPlanPoints));
        info.tableOffset = static_cast<std::uint32_t>(tableOffset);
        info.glyphOffset = static_cast<std::uint32_t>(glyphOffset);
        info.reserved = 0;
        const auto header =
            buffer.subspan(kPlanInfoSize * static_cast<std::size_t>(k)).first<kPlanInfoSize>();
        // The header is written with checksum 0, checksummed over its first 50 bytes, then written
        // again with the sum. Unused header places stay 0xFFFF, so readers stop there.
        info.checksum = 0;
        info.toBytes(header);
        info.checksum = recordChecksum(header.first(50));
        info.toBytes(header);
    }
    writeTableAndGlyphs(buffer, tableOffset, glyphOffset, table, glyphs);
    return result;
}

std::string planImageFault(std::span<const std::uint8_t> image) {
    constexpr std::uint16_t kErased = 0xFFFF;
    // An empty image has no fault, and neither has one whose first word is erased.
    if (image.empty()) {
        return {};
    }
    if (image.size() < 2) {
        return "it is shorter than a plan header (1 byte)";
    }
    switch (formatOf(image)) {
        case 1:
            return singlePlanFault(image);
        case 2:
            return multiPlanFault(image);
        case kErased:
            return {};
        default:
            return "it is not a plan image (its first word is " + hexText("0x", formatOf(image)) +
                   ")";
    }
}

}  // namespace tramor::records
