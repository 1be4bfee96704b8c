// The in-place edit of a JPEG's Exif block: the new GPS block read back by
// libexiv2, everything that was in the block before left at its place, and
// blocks that cannot be edited safely refused.
#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "geotag/exif_gps_ifd.h"
#include "geotag/image_data.h"

namespace tramor::geotag {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A TIFF block written entry by entry in either byte order.
class TiffWriter {
  public:
    // The header is the byte-order mark, 42, and an IFD0 offset of 8, which places IFD0 right
    // after the 8-byte header.
    explicit TiffWriter(bool little) : little_(little) {
        bytes_ = little ? Bytes{'I', 'I', 42, 0} : Bytes{'M', 'M', 0, 42};
        put32(8);
    }
    void put16(std::uint32_t value) { put(value, 2); }
    void put32(std::uint32_t value) { put(value, 4); }
    // Writes one 12-byte IFD entry. A single SHORT goes in the first two bytes of the value field,
    // padded with zero, so in big-endian order it lands in the high half; any other value is
    // written as 32 bits.
    void entry(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
        put16(tag);
        put16(type);
        put32(count);
        if (type == 3 && count == 1) {
            put16(value);
            put16(0);
        } else {
            put32(value);
        }
    }
    // The text is followed by its terminating NUL.
    void text(const std::string& text) {
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        bytes_.push_back(0);
    }
    std::size_t size() const { return bytes_.size(); }
    const Bytes& bytes() const { return bytes_; }

  private:
    // Little-endian writes the lowest byte first and big-endian the highest first; put32(8) gives
    // 8,0,0,0 or 0,0,0,8.
    void put(std::uint32_t value, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            const std::size_t shift = little_ ? i : size - 1 - i;
            bytes_.push_back(static_cast<std::uint8_t>(value >> (8 * shift)));
        }
    }
    bool little_;
    Bytes bytes_;
};

// IFD0 with the camera's make (out of line) and orientation; no GPS block.
Bytes cameraBlock(bool little) {
    TiffWriter tiff(little);
    tiff.put16(2);
    // The make starts at 8 + 2 + 24 + 4 = 38, after IFD0's entry count, its two entries and its
    // zero next-IFD offset. Its count of 10 is the 8 letters, the NUL, and the padding byte.
    tiff.entry(0x010F, 2, 10, 8 + 2 + 2 * 12 + 4);  // Make, after IFD0
    tiff.entry(0x0112, 3, 1, 6);                    // Orientation
    tiff.put32(0);
    tiff.text("Trailcam");
    tiff.text("");  // pads the make to its count
    return tiff.bytes();
}

// The photo holds SOI, an APP0 stub whose length of 4 covers its length bytes and two letters,
// then APP1 and a short scan ending in EOI. The APP1 length counts its own 2 bytes, the 6 bytes of
// "Exif" and two NULs, and the block.
Bytes jpegWith(const Bytes& block) {
    Bytes jpeg{0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 'J', 'F'};
    const std::size_t length = 2 + 6 + block.size();
    jpeg.insert(jpeg.end(), {0xFF, 0xE1, static_cast<std::uint8_t>(length >> 8),
                             static_cast<std::uint8_t>(length & 0xFF), 'E', 'x', 'i', 'f', 0, 0});
    jpeg.insert(jpeg.end(), block.begin(), block.end());
    jpeg.insert(jpeg.end(), {0xFF, 0xDA, 0, 2, 0x12, 0x34, 0x56, 0xFF, 0xD9});
    return jpeg;
}

// The time of day is 8 h plus 25.25 s, which reads back as "8/1 0/1 25250/1000".
GpsPosition position(double latitude, double longitude, std::optional<double> altitude) {
    const Moment time = std::chrono::sys_days{std::chrono::year{2026} / 5 / 1} +
                        std::chrono::hours(8) + std::chrono::milliseconds(25250);
    return {time, latitude, longitude, altitude};
}

struct ReadBack {
    std::map<std::string, std::string> tags;  // exiv2's key: its value as text
};

// exiv2 parses the photo from memory, and each Exif key is mapped to its value as text.
ReadBack readBack(const Bytes& jpeg) {
    auto image = Exiv2::ImageFactory::open(jpeg.data(), static_cast<long>(jpeg.size()));
    image->readMetadata();
    ReadBack read;
    for (const Exiv2::Exifdatum& tag : image->exifData()) {
        read.tags[tag.key()] = tag.value().toString();
    }
    return read;
}

// The bytes of the Exif block as it stands in `jpeg`.
Bytes blockOf(const Bytes& jpeg) {
    // The block starts at 18: the 8 bytes of SOI and APP0, the 2-byte APP1 marker, the 2 length
    // bytes, and 6 bytes of Exif header. It ends at 8 + 2 + length because the length counts from
    // its own first byte; a block of S bytes has length S + 8 and ends at 18 + S.
    const std::size_t at = 8 + 10;
    const std::size_t length = static_cast<std::size_t>(jpeg[10] << 8 | jpeg[11]);
    return Bytes(jpeg.begin() + static_cast<std::ptrdiff_t>(at),
                 jpeg.begin() + static_cast<std::ptrdiff_t>(8 + 2 + length));
}

TEST(ExifGpsIfd, AddsTheGpsBlockAtTheEndAndMovesNothingThatWasThere) {
    for (const bool little : {true, false}) {
        SCOPED_TRACE(little ? "little-endian" : "big-endian");
        const Bytes block = cameraBlock(little);
        const Bytes jpeg = jpegWith(block);

        // A latitude of -47.5 gives "S" and 47° 30'. A longitude of 8.25 gives 8° 15'. An altitude
        // of -3.5 gives reference 1 and 350/100.
        const ExifEdit edit = withGpsFieldsInPlace(jpeg, gpsFields(position(-47.5, 8.25, -3.5)));
        ASSERT_EQ(edit.error, "");
        const ReadBack read = readBack(edit.bytes);
        EXPECT_EQ(read.tags.at("Exif.Image.Make"), "Trailcam");
        EXPECT_EQ(read.tags.at("Exif.Image.Orientation"), "6");
        EXPECT_EQ(read.tags.at("Exif.GPSInfo.GPSLatitudeRef"), "S");
        EXPECT_EQ(read.tags.at("Exif.GPSInfo.GPSLatitude"), "47/1 30/1 0/10000");
        EXPECT_EQ(read.tags.at("Exif.GPSInfo.GPSLongitude"), "8/1 15/1 0/10000");
        EXPECT_EQ(read.tags.at("Exif.GPSInfo.GPSAltitudeRef"), "1");
        EXPECT_EQ(read.tags.at("Exif.GPSInfo.GPSAltitude"), "350/100");
        EXPECT_EQ(read.tags.at("Exif.GPSInfo.GPSTimeStamp"), "8/1 0/1 25250/1000");
        EXPECT_EQ(read.tags.at("Exif.GPSInfo.GPSDateStamp"), "2026:05:01");
        EXPECT_EQ(read.tags.at("Exif.GPSInfo.GPSMapDatum"), "WGS-84");

        // Only the header's IFD0 offset changed among the bytes that were there.
        const Bytes edited = blockOf(edit.bytes);
        // The GPS block is appended, so the edited block is longer.
        ASSERT_GT(edited.size(), block.size());
        for (std::size_t i = 0; i < block.size(); ++i) {
            if (i < 4 || i >= 8) {
                ASSERT_EQ(edited[i], block[i]) << i;
            }
        }
        EXPECT_EQ(bytesBesideExif(edit.bytes), bytesBesideExif(jpeg));
    }
}

TEST(ExifGpsIfd, WritingAgainReplacesTheFixWithoutGrowingAndRemovingTakesItAllOff) {
    const Bytes jpeg = jpegWith(cameraBlock(true));
    const ExifEdit first = withGpsFieldsInPlace(jpeg, gpsFields(position(47, 8, 400)));
    const ExifEdit second =
        withGpsFieldsInPlace(first.bytes, gpsFields(position(46, 7, std::nullopt)));
    ASSERT_EQ(second.error, "");
    // Without an altitude there are two fewer 12-byte entries and no 8-byte rational. The size
    // falls by exactly that amount, so the old GPS block is replaced and a second one is not
    // appended.
    EXPECT_EQ(second.bytes.size(), first.bytes.size() - 2 * 12 - 8);  // no altitude now
    ReadBack read = readBack(second.bytes);
    EXPECT_EQ(read.tags.at("Exif.GPSInfo.GPSLatitude"), "46/1 0/1 0/10000");
    EXPECT_FALSE(read.tags.contains("Exif.GPSInfo.GPSAltitude"));

    // Empty fields remove the GPS data.
    const ExifEdit removed = withGpsFieldsInPlace(second.bytes, {});
    ASSERT_EQ(removed.error, "");
    read = readBack(removed.bytes);
    EXPECT_EQ(read.tags.at("Exif.Image.Make"), "Trailcam");
    // Every key containing "GPS" is checked, so IFD0's pointer to the GPS block must be gone too.
    for (const auto& [key, value] : read.tags) {
        EXPECT_EQ(key.find("GPS"), std::string::npos) << key;
    }
}

TEST(ExifGpsIfd, AnOldGpsBlockInsideTheExifBlockIsZeroedNotLeftBehind) {
    // IFD0 points to a GPS block that lies before the camera's make.
    TiffWriter tiff(false);
    tiff.put16(2);
    // The make follows the 18-byte GPS block at 38 + 18 = 56. That block is a 2-byte count, one
    // 12-byte entry and a 4-byte next offset.
    tiff.entry(0x010F, 2, 5, 8 + 2 + 24 + 4 + 18);
    // A LONG pointer to the GPS block at 38.
    tiff.entry(0x8825, 4, 1, 8 + 2 + 24 + 4);
    tiff.put32(0);
    tiff.put16(1);  // the GPS block: a latitude reference only
    // A two-byte ASCII value fits inside the entry's value field, so it takes no room out of line.
    tiff.entry(0x0001, 2, 2, 0x4E000000);
    tiff.put32(0);
    tiff.text("Cam1");
    const Bytes jpeg = jpegWith(tiff.bytes());

    const ExifEdit edit = withGpsFieldsInPlace(jpeg, gpsFields(position(10, 20, std::nullopt)));
    ASSERT_EQ(edit.error, "");
    const Bytes block = blockOf(edit.bytes);
    const std::size_t oldGps = 8 + 2 + 24 + 4;
    // The 18 bytes of the old GPS block are zeroed, not left readable inside the block.
    EXPECT_EQ(Bytes(block.begin() + oldGps, block.begin() + oldGps + 18), Bytes(18, 0));
    const ReadBack read = readBack(edit.bytes);
    EXPECT_EQ(read.tags.at("Exif.Image.Make"), "Cam1");
    EXPECT_EQ(read.tags.at("Exif.GPSInfo.GPSLatitudeRef"), "N");
    EXPECT_EQ(read.tags.at("Exif.GPSInfo.GPSLongitude"), "20/1 0/1 0/10000");
}

TEST(ExifGpsIfd, BlocksThatCannotBeEditedSafelyAreRefused) {
    Bytes pastTheEnd = cameraBlock(true);
    // Byte 4 is the low byte of the little-endian IFD0 offset, so IFD0 moves to 240, past the
    // 48-byte block.
    pastTheEnd[4] = 0xF0;  // IFD0 beyond the block
    Bytes full = cameraBlock(true);
    // The block grows to 65485 bytes, so the APP1 length is 65493, only 42 bytes below the 16-bit
    // limit of 65535, which is fewer than the new GPS entries need.
    full.resize(65533 - 8 - 40, 0);
    // SOI, SOS and EOI with no APP1 at all.
    const Bytes noExif{0xFF, 0xD8, 0xFF, 0xDA, 0, 2, 0xFF, 0xD9};
    struct Case {
        const char* name;
        Bytes photo;
        std::string error;
        bool noExifBlock;
    };
    const Case cases[] = {
        {"IFD0 past the end", jpegWith(pastTheEnd), "its Exif block is damaged", false},
        {"full", jpegWith(full), "its Exif block is full (a JPEG's holds at most 64 KB)", false},
        {"no Exif", noExif, "", true},
        {"no JPEG", Bytes{'G', 'I', 'F', '8', '9', 'a'}, "", true},
        {"cut segment", Bytes{0xFF, 0xD8, 0xFF, 0xE1, 0x10, 0}, "its JPEG segments are damaged",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ExifEdit edit = withGpsFieldsInPlace(c.photo, gpsFields(position(1, 2, 3)));
        EXPECT_EQ(edit.error, c.error);
        EXPECT_EQ(edit.noExifBlock, c.noExifBlock);
        // Every refused case returns no bytes, whether or not it gives an error.
        EXPECT_TRUE(edit.bytes.empty());
    }
}

}  // namespace
}  // namespace tramor::geotag
