#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geotag/track_timeline.h"

namespace tramor::geotag {

// TIFF field types the GPS tags use.
enum class TiffType : std::uint16_t { Byte = 1, Ascii = 2, Rational = 5 };

// One entry of a GPS IFD: its tag, type and values, one number for each
// byte or character and two (numerator, denominator) for each rational.
struct TiffField {
    std::uint16_t tag = 0;
    TiffType type = TiffType::Byte;
    std::vector<std::uint32_t> values;

    std::uint32_t count() const;
};

// The whole GPS IFD of a position, in tag order: version, latitude,
// longitude, altitude when known, UTC time stamp (with its milliseconds)
// and date stamp, and the datum.
std::vector<TiffField> gpsFields(const GpsPosition& position);

// A JPEG or WebP photo whose Exif block holds `fields` as its GPS IFD, or
// none when `fields` is empty.
struct ExifEdit {
    std::vector<std::uint8_t> bytes;
    std::string error;         // why it cannot be made; the bytes are then empty
    bool noExifBlock = false;  // the photo holds no Exif block to edit, or is of another kind
};

// Rewriting a whole Exif block moves maker notes, whose offsets inside only
// their camera's maker knows (libexiv2 damaged Olympus, FLIR, Ricoh, Sanyo
// and JVC maker notes that way), so this edit moves nothing in the block:
// the new GPS IFD is added at its end (with a copy of IFD0 that points to
// it, when IFD0 had no GPS pointer), the old GPS IFD and its values are
// zeroed so no trace of the old fix stays, and a GPS IFD that was the
// block's tail is cut off first, so writing again does not grow the photo.
ExifEdit withGpsFieldsInPlace(const std::vector<std::uint8_t>& photo,
                              const std::vector<TiffField>& fields);

}  // namespace tramor::geotag
