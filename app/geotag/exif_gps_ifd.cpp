#include "geotag/exif_gps_ifd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>

#include "form/bytes.h"
#include "geotag/image_data.h"

namespace tramor::geotag {

namespace {

constexpr std::uint16_t kGpsPointerTag = 0x8825;
constexpr std::uint16_t kLongType = 4;
constexpr std::size_t kTiffHeaderBytes = 8;
constexpr std::size_t kEntryBytes = 12;
// A segment's length counts its two length bytes and at most 65,535 bytes in all.
constexpr std::size_t kMostSegmentLength = 0xFFFF;
constexpr std::string_view kExifHeader("Exif\0\0", 6);

// Arc seconds are written in ten-thousandths: 3 mm on the ground.
constexpr std::uint32_t kSecondParts = 10000;

// A block that does not hold what its offsets say; thrown inside this file only.
struct Malformed {};

std::size_t typeSize(std::uint16_t type) {
    // BYTE ASCII SHORT LONG RATIONAL SBYTE UNDEFINED SSHORT SLONG SRATIONAL FLOAT DOUBLE IFD
    static constexpr std::size_t kSizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
    return type < std::size(kSizes) ? kSizes[type] : 0;
}

struct Range {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// The TIFF structure of an Exif block, read and written in its byte order.
class Tiff {
  public:
    explicit Tiff(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {
        need(kTiffHeaderBytes);
        if (bytes_[0] == 'I' && bytes_[1] == 'I') {
            little_ = true;
        } else if (bytes_[0] != 'M' || bytes_[1] != 'M') {
            throw Malformed{};
        }
    }

    std::uint32_t number(std::size_t at, std::size_t size) const {
        need(at + size);
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < size; ++i) {
            const std::size_t byte = little_ ? at + size - 1 - i : at + i;
            value = (value << 8) | bytes_[byte];
        }
        return value;
    }
    std::uint16_t u16(std::size_t at) const { return static_cast<std::uint16_t>(number(at, 2)); }
    std::uint32_t u32(std::size_t at) const { return number(at, 4); }

    void put(std::size_t at, std::uint32_t value, std::size_t size) {
        need(at + size);
        for (std::size_t i = 0; i < size; ++i) {
            const std::size_t byte = little_ ? at + i : at + size - 1 - i;
            bytes_[byte] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    }
    void put16(std::size_t at, std::uint32_t value) { put(at, value, 2); }
    void put32(std::size_t at, std::uint32_t value) { put(at, value, 4); }

    // Room for `size` more bytes at the end, on a word boundary as IFDs and
    // their values are; where the room begins.
    std::size_t grow(std::size_t size) {
        if (bytes_.size() % 2 != 0) {
            bytes_.push_back(0);
        }
        const std::size_t at = bytes_.size();
        bytes_.resize(at + size);
        return at;
    }

    void zero(const Range& range) {
        std::fill(bytes_.begin() + static_cast<std::ptrdiff_t>(range.begin),
                  bytes_.begin() + static_cast<std::ptrdiff_t>(range.end), std::uint8_t{0});
    }
    void cut(std::size_t size) { bytes_.resize(size); }
    void copyWithin(std::size_t from, std::size_t size, std::size_t to) {
        need(from + size);
        need(to + size);
        std::memmove(bytes_.data() + to, bytes_.data() + from, size);
    }

    std::size_t size() const { return bytes_.size(); }
    std::vector<std::uint8_t>& bytes() { return bytes_; }

  private:
    void need(std::size_t end) const {
        if (end > bytes_.size()) {
            throw Malformed{};
        }
    }

    std::vector<std::uint8_t> bytes_;
    bool little_ = false;
};

struct Ifd {
    std::size_t at = 0;
    std::size_t count = 0;

    std::size_t entry(std::size_t index) const { return at + 2 + index * kEntryBytes; }
    std::size_t end() const { return entry(count) + 4; }
};

Ifd readIfd(const Tiff& tiff, std::size_t at) {
    const Ifd ifd{at, tiff.u16(at)};
    tiff.u32(ifd.end() - 4);
    return ifd;
}

std::optional<std::size_t> findEntry(const Tiff& tiff, const Ifd& ifd, std::uint16_t tag) {
    for (std::size_t i = 0; i < ifd.count; ++i) {
        if (tiff.u16(ifd.entry(i)) == tag) {
            return i;
        }
    }
    return std::nullopt;
}

// The bytes a GPS IFD and its values take that lie inside the block.
std::vector<Range> gpsRanges(const Tiff& tiff, std::size_t at) {
    const Ifd gps = readIfd(tiff, at);
    std::vector<Range> ranges{{gps.at, gps.end()}};
    for (std::size_t i = 0; i < gps.count; ++i) {
        const std::size_t entry = gps.entry(i);
        const std::size_t size = typeSize(tiff.u16(entry + 2)) * tiff.u32(entry + 4);
        const std::size_t value = tiff.u32(entry + 8);
        if (size > 4 && value + size <= tiff.size()) {
            ranges.push_back({value, value + size});
        }
    }
    return ranges;
}

bool overlap(const Range& a, const Range& b) {
    return a.begin < b.end && b.begin < a.end;
}

// Where the GPS ranges begin when they make up the block's tail (gaps of a
// padding byte allowed); the block's size when they do not.
std::size_t tailStart(std::vector<Range> ranges, std::size_t size) {
    std::sort(ranges.begin(), ranges.end(),
              [](const Range& a, const Range& b) { return a.begin < b.begin; });
    std::size_t reached = ranges.front().begin;
    for (const Range& range : ranges) {
        if (range.begin > reached + 1) {
            return size;
        }
        reached = std::max(reached, range.end);
    }
    return reached + 1 >= size ? ranges.front().begin : size;
}

// Zeroes the old GPS IFD and its values, except bytes that IFD0 or the
// header share with them, and cuts them off when they are the tail. A GPS
// pointer to nothing readable leaves nothing to zero.
void dropGpsIfd(Tiff& tiff, const Ifd& ifd0, std::size_t gpsAt) {
    std::vector<Range> ranges;
    try {
        ranges = gpsRanges(tiff, gpsAt);
    } catch (const Malformed&) {
        return;
    }
    const Range kept[] = {{0, kTiffHeaderBytes}, {ifd0.at, ifd0.end()}};
    for (const Range& range : ranges) {
        if (std::none_of(std::begin(kept), std::end(kept),
                         [&range](const Range& other) { return overlap(range, other); })) {
            tiff.zero(range);
        }
    }
    const std::size_t tail = tailStart(ranges, tiff.size());
    if (tail >= ifd0.end()) {
        tiff.cut(tail);
    }
}

std::size_t byteSize(const TiffField& field) {
    return field.count() * typeSize(static_cast<std::uint16_t>(field.type));
}

// Writes the field's values at `at`: bytes and characters one byte each,
// rationals as two LONGs.
void putValues(Tiff& tiff, std::size_t at, const TiffField& field) {
    const std::size_t size = field.type == TiffType::Rational ? 4 : 1;
    for (std::size_t i = 0; i < field.values.size(); ++i) {
        tiff.put(at + i * size, field.values[i], size);
    }
}

// Adds the GPS IFD at the block's end; where it begins.
std::size_t appendGpsIfd(Tiff& tiff, const std::vector<TiffField>& fields) {
    const Ifd gps{tiff.grow(2 + fields.size() * kEntryBytes + 4), fields.size()};
    tiff.put16(gps.at, static_cast<std::uint32_t>(fields.size()));
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const TiffField& field = fields[i];
        const std::size_t entry = gps.entry(i);
        tiff.put16(entry, field.tag);
        tiff.put16(entry + 2, static_cast<std::uint32_t>(field.type));
        tiff.put32(entry + 4, field.count());
        std::size_t valueAt = entry + 8;
        if (byteSize(field) > 4) {
            valueAt = tiff.grow(byteSize(field));
            tiff.put32(entry + 8, static_cast<std::uint32_t>(valueAt));
        }
        putValues(tiff, valueAt, field);
    }
    tiff.put32(gps.end() - 4, 0);
    return gps.at;
}

// IFD0 with `pointer` at its place among the tags, copied to the block's
// end, which the header then names.
void appendIfd0WithPointer(Tiff& tiff, const Ifd& ifd0, std::uint32_t gpsAt) {
    const Ifd copy{tiff.grow(ifd0.end() - ifd0.at + kEntryBytes), ifd0.count + 1};
    tiff.put16(copy.at, static_cast<std::uint32_t>(copy.count));
    std::size_t before = 0;
    while (before < ifd0.count && tiff.u16(ifd0.entry(before)) < kGpsPointerTag) {
        ++before;
    }
    tiff.copyWithin(ifd0.entry(0), before * kEntryBytes, copy.entry(0));
    const std::size_t pointer = copy.entry(before);
    tiff.put16(pointer, kGpsPointerTag);
    tiff.put16(pointer + 2, kLongType);
    tiff.put32(pointer + 4, 1);
    tiff.put32(pointer + 8, gpsAt);
    tiff.copyWithin(ifd0.entry(before), ifd0.end() - ifd0.entry(before), copy.entry(before + 1));
    tiff.put32(4, static_cast<std::uint32_t>(copy.at));
}

// Takes the GPS pointer out of IFD0 where it stands: the later entries and
// the next-IFD offset move up and IFD0 ends 12 bytes sooner.
void removePointer(Tiff& tiff, const Ifd& ifd0, std::size_t index) {
    const std::size_t entry = ifd0.entry(index);
    tiff.copyWithin(entry + kEntryBytes, ifd0.end() - entry - kEntryBytes, entry);
    tiff.zero({ifd0.end() - kEntryBytes, ifd0.end()});
    tiff.put16(ifd0.at, static_cast<std::uint32_t>(ifd0.count - 1));
}

std::vector<std::uint8_t> withGpsIfd(std::vector<std::uint8_t> block,
                                     const std::vector<TiffField>& fields) {
    Tiff tiff(std::move(block));
    const Ifd ifd0 = readIfd(tiff, tiff.u32(4));
    const std::optional<std::size_t> pointer = findEntry(tiff, ifd0, kGpsPointerTag);
    if (pointer) {
        dropGpsIfd(tiff, ifd0, tiff.u32(ifd0.entry(*pointer) + 8));
    }
    if (fields.empty()) {
        if (pointer) {
            removePointer(tiff, ifd0, *pointer);
        }
        return std::move(tiff.bytes());
    }
    if (pointer) {
        const std::size_t gpsAt = appendGpsIfd(tiff, fields);
        tiff.put32(ifd0.entry(*pointer) + 8, static_cast<std::uint32_t>(gpsAt));
        return std::move(tiff.bytes());
    }
    // The copy of IFD0 comes first: its size is known, so the GPS IFD's place is too.
    const std::size_t copySize = ifd0.end() - ifd0.at + kEntryBytes;
    const std::size_t copyAt = tiff.size() + tiff.size() % 2;
    appendIfd0WithPointer(tiff, ifd0, static_cast<std::uint32_t>(copyAt + copySize));
    appendGpsIfd(tiff, fields);
    return std::move(tiff.bytes());
}

// The first Exif APP1 segment before the image data; the error is set for a
// file that is no JPEG or whose segments run past its end.
std::optional<FilePiece> exifSegment(const std::vector<std::uint8_t>& jpeg, std::string& error) {
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) {
        error = "it is not a JPEG";
        return std::nullopt;
    }
    const std::optional<JpegLayout> layout = jpegLayout(jpeg);
    if (!layout) {
        error = "its JPEG segments are damaged";
        return std::nullopt;
    }
    for (const FilePiece& segment : layout->segments) {
        if (isExifSegment(jpeg, segment)) {
            return segment;
        }
    }
    return std::nullopt;
}

}  // namespace

std::uint32_t TiffField::count() const {
    return static_cast<std::uint32_t>(type == TiffType::Rational ? values.size() / 2
                                                                 : values.size());
}

namespace {

TiffField asciiField(std::uint16_t tag, std::string_view text) {
    TiffField field{tag, TiffType::Ascii, {text.begin(), text.end()}};
    field.values.push_back(0);
    return field;
}

// Degrees, minutes and seconds of an angle's size.
TiffField angleField(std::uint16_t tag, double degrees) {
    const auto parts =
        static_cast<std::uint64_t>(std::llround(std::fabs(degrees) * 3600 * kSecondParts));
    const auto whole = static_cast<std::uint32_t>(parts / (3600 * kSecondParts));
    const auto minutes =
        static_cast<std::uint32_t>(parts % (3600 * kSecondParts) / (60 * kSecondParts));
    const auto seconds = static_cast<std::uint32_t>(parts % (60 * kSecondParts));
    return {tag, TiffType::Rational, {whole, 1, minutes, 1, seconds, kSecondParts}};
}

std::string twoDigits(unsigned value) {
    return (value < 10 ? "0" : "") + std::to_string(value);
}

}  // namespace

std::vector<TiffField> gpsFields(const GpsPosition& position) {
    std::vector<TiffField> fields;
    fields.push_back({0x00, TiffType::Byte, {2, 3, 0, 0}});
    fields.push_back(asciiField(0x01, position.latitude < 0 ? "S" : "N"));
    fields.push_back(angleField(0x02, position.latitude));
    fields.push_back(asciiField(0x03, position.longitude < 0 ? "W" : "E"));
    fields.push_back(angleField(0x04, position.longitude));
    if (position.altitude) {
        // Centimetres; the reference byte is 1 below sea level.
        fields.push_back({0x05, TiffType::Byte, {*position.altitude < 0 ? 1U : 0U}});
        fields.push_back(
            {0x06,
             TiffType::Rational,
             {static_cast<std::uint32_t>(std::llround(std::fabs(*position.altitude) * 100)), 100}});
    }
    const auto day = std::chrono::floor<std::chrono::days>(position.time);
    const std::chrono::year_month_day date{day};
    const std::chrono::hh_mm_ss clock{position.time - day};
    const auto milliseconds =
        static_cast<std::uint32_t>(clock.seconds().count() * 1000 + clock.subseconds().count());
    const bool whole = milliseconds % 1000 == 0;
    fields.push_back({0x07,
                      TiffType::Rational,
                      {static_cast<std::uint32_t>(clock.hours().count()), 1,
                       static_cast<std::uint32_t>(clock.minutes().count()), 1,
                       whole ? milliseconds / 1000 : milliseconds, whole ? 1U : 1000U}});
    fields.push_back(asciiField(0x12, "WGS-84"));
    fields.push_back(asciiField(0x1D, std::to_string(static_cast<int>(date.year())) + ":" +
                                          twoDigits(static_cast<unsigned>(date.month())) + ":" +
                                          twoDigits(static_cast<unsigned>(date.day()))));
    return fields;
}

namespace {

// The Exif block that starts at `tiffAt` and ends at `end`, edited; the
// error is set for one that does not hold what its offsets say, or grows
// past `most` bytes.
std::optional<std::vector<std::uint8_t>> editedBlock(const std::vector<std::uint8_t>& photo,
                                                     std::size_t tiffAt, std::size_t end,
                                                     const std::vector<TiffField>& fields,
                                                     std::size_t most, std::string& error) {
    std::vector<std::uint8_t> block;
    try {
        block = withGpsIfd({photo.begin() + static_cast<std::ptrdiff_t>(tiffAt),
                            photo.begin() + static_cast<std::ptrdiff_t>(end)},
                           fields);
    } catch (const Malformed&) {
        error = "its Exif block is damaged";
        return std::nullopt;
    }
    if (block.size() > most) {
        error = "its Exif block is full (a JPEG's holds at most 64 KB)";
        return std::nullopt;
    }
    return block;
}

void appendRange(std::vector<std::uint8_t>& into, const std::vector<std::uint8_t>& from,
                 std::size_t begin, std::size_t end) {
    into.insert(into.end(), from.begin() + static_cast<std::ptrdiff_t>(begin),
                from.begin() + static_cast<std::ptrdiff_t>(end));
}

ExifEdit jpegWithGpsFields(const std::vector<std::uint8_t>& jpeg,
                           const std::vector<TiffField>& fields) {
    ExifEdit edit;
    const std::optional<FilePiece> segment = exifSegment(jpeg, edit.error);
    if (!segment) {
        edit.noExifBlock = edit.error.empty();
        return edit;
    }
    const std::size_t tiffAt = segment->at + 4 + kExifHeader.size();
    const auto block = editedBlock(jpeg, tiffAt, segment->end, fields,
                                   kMostSegmentLength - 2 - kExifHeader.size(), edit.error);
    if (!block) {
        return edit;
    }
    const std::size_t length = 2 + kExifHeader.size() + block->size();
    edit.bytes.reserve(jpeg.size() + length);
    appendRange(edit.bytes, jpeg, 0, segment->at);
    edit.bytes.insert(edit.bytes.end(), {0xFF, 0xE1, static_cast<std::uint8_t>(length >> 8),
                                         static_cast<std::uint8_t>(length & 0xFF)});
    edit.bytes.insert(edit.bytes.end(), kExifHeader.begin(), kExifHeader.end());
    edit.bytes.insert(edit.bytes.end(), block->begin(), block->end());
    appendRange(edit.bytes, jpeg, segment->end, jpeg.size());
    return edit;
}

void putLittleEndian32(std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// The EXIF chunk of a WebP (some writers put "Exif\0\0" before its block).
std::optional<FilePiece> webpExifChunk(const std::vector<std::uint8_t>& webp, std::string& error) {
    const std::optional<std::vector<FilePiece>> chunks = webpChunks(webp);
    if (!chunks) {
        error = "its WebP chunks are damaged";
        return std::nullopt;
    }
    for (const FilePiece& chunk : *chunks) {
        if (std::memcmp(webp.data() + chunk.at, "EXIF", 4) == 0) {
            return chunk;
        }
    }
    return std::nullopt;
}

ExifEdit webpWithGpsFields(const std::vector<std::uint8_t>& webp,
                           const std::vector<TiffField>& fields) {
    ExifEdit edit;
    const std::optional<FilePiece> chunk = webpExifChunk(webp, edit.error);
    if (!chunk) {
        edit.noExifBlock = edit.error.empty();
        return edit;
    }
    std::size_t tiffAt = chunk->at + 8;
    const bool headed =
        chunk->end - tiffAt >= kExifHeader.size() &&
        std::memcmp(webp.data() + tiffAt, kExifHeader.data(), kExifHeader.size()) == 0;
    tiffAt += headed ? kExifHeader.size() : 0;
    const auto block = editedBlock(webp, tiffAt, chunk->end, fields, 0xFFFFFFF0, edit.error);
    if (!block) {
        return edit;
    }
    const std::size_t payload = (headed ? kExifHeader.size() : 0) + block->size();
    appendRange(edit.bytes, webp, 0, tiffAt);
    edit.bytes.insert(edit.bytes.end(), block->begin(), block->end());
    if (payload % 2 != 0) {
        edit.bytes.push_back(0);
    }
    appendRange(edit.bytes, webp, paddedEnd(*chunk), webp.size());
    putLittleEndian32(edit.bytes, chunk->at + 4, payload);
    putLittleEndian32(edit.bytes, 4, edit.bytes.size() - 8);
    return edit;
}

}  // namespace

ExifEdit withGpsFieldsInPlace(const std::vector<std::uint8_t>& photo,
                              const std::vector<TiffField>& fields) {
    if (photo.size() >= 2 && photo[0] == 0xFF && photo[1] == 0xD8) {
        return jpegWithGpsFields(photo, fields);
    }
    if (photo.size() >= 12 && std::memcmp(photo.data(), "RIFF", 4) == 0 &&
        std::memcmp(photo.data() + 8, "WEBP", 4) == 0) {
        return webpWithGpsFields(photo, fields);
    }
    return {{}, {}, true};
}

}  // namespace tramor::geotag
