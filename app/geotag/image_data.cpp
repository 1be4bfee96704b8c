#include "geotag/image_data.h"

#include <cstring>
#include <string_view>

#include "form/bytes.h"

namespace tramor::geotag {

namespace {

using Bytes = std::vector<std::uint8_t>;

bool startsWith(const Bytes& bytes, std::size_t at, std::string_view text) {
    return at + text.size() <= bytes.size() &&
           std::memcmp(bytes.data() + at, text.data(), text.size()) == 0;
}

std::uint32_t bigEndian(const Bytes& bytes, std::size_t at, std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < size; ++i) {
        value = value << 8 | bytes[at + i];
    }
    return value;
}

void append(Bytes& into, const Bytes& from, std::size_t begin, std::size_t end) {
    into.insert(into.end(), from.begin() + static_cast<std::ptrdiff_t>(begin),
                from.begin() + static_cast<std::ptrdiff_t>(end));
}

// Every segment but the Exif APP1 ones, then the image data to the end.
std::optional<Bytes> jpegBesideExif(const Bytes& jpeg) {
    const std::optional<JpegLayout> layout = jpegLayout(jpeg);
    if (!layout) {
        return std::nullopt;
    }
    Bytes kept;
    for (const FilePiece& segment : layout->segments) {
        if (!isExifSegment(jpeg, segment)) {
            append(kept, jpeg, segment.at, segment.end);
        }
    }
    append(kept, jpeg, layout->imageData, jpeg.size());
    return kept;
}

// libexiv2 keeps a PNG's Exif block in an eXIf chunk or a text chunk named
// "Raw profile type exif" or "Raw profile type APP1". It also compresses the
// colour profile's chunk anew, so the profile itself is compared instead.
bool isPngExifChunk(const Bytes& png, std::size_t at) {
    if (startsWith(png, at + 4, "eXIf") || startsWith(png, at + 4, "iCCP")) {
        return true;
    }
    const bool text = startsWith(png, at + 4, "tEXt") || startsWith(png, at + 4, "zTXt") ||
                      startsWith(png, at + 4, "iTXt");
    return text && (startsWith(png, at + 8, std::string_view("Raw profile type exif\0", 22)) ||
                    startsWith(png, at + 8, std::string_view("Raw profile type APP1\0", 22)));
}

std::optional<Bytes> pngBesideExif(const Bytes& png) {
    Bytes kept;
    std::size_t at = 8;
    while (at + 12 <= png.size()) {
        const std::size_t end = at + 12 + bigEndian(png, at, 4);
        if (end > png.size()) {
            return std::nullopt;
        }
        if (!isPngExifChunk(png, at)) {
            append(kept, png, at, end);
        }
        if (startsWith(png, at + 4, "IEND")) {
            append(kept, png, end, png.size());
            return kept;
        }
        at = end;
    }
    return std::nullopt;
}

// Every chunk but EXIF and VP8X, the header whose flags say that an EXIF
// chunk is there: libexiv2 adds one to a simple WebP to hold that flag.
std::optional<Bytes> webpBesideExif(const Bytes& webp) {
    const std::optional<std::vector<FilePiece>> chunks = webpChunks(webp);
    if (!chunks) {
        return std::nullopt;
    }
    Bytes kept;
    for (const FilePiece& chunk : *chunks) {
        if (!startsWith(webp, chunk.at, "EXIF") && !startsWith(webp, chunk.at, "VP8X")) {
            append(kept, webp, chunk.at, paddedEnd(chunk));
        }
    }
    return kept;
}

}  // namespace

std::optional<JpegLayout> jpegLayout(const Bytes& jpeg) {
    JpegLayout layout;
    std::size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
        const std::uint8_t marker = jpeg[at + 1];
        if (marker == 0xDA || marker == 0xD9) {
            layout.imageData = at;
            return layout;
        }
        if (marker == 0xFF) {  // a fill byte before a marker
            ++at;
            continue;
        }
        const FilePiece segment{at, at + 2 + bigEndian(jpeg, at + 2, 2)};
        if (segment.end > jpeg.size()) {
            return std::nullopt;
        }
        layout.segments.push_back(segment);
        at = segment.end;
    }
    return std::nullopt;
}

bool isExifSegment(const Bytes& jpeg, const FilePiece& segment) {
    return jpeg[segment.at + 1] == 0xE1 && segment.end - segment.at >= 4 + 6 &&
           startsWith(jpeg, segment.at + 4, std::string_view("Exif\0\0", 6));
}

std::optional<std::vector<FilePiece>> webpChunks(const Bytes& webp) {
    std::vector<FilePiece> chunks;
    std::size_t at = 12;
    while (at + 8 <= webp.size()) {
        const FilePiece chunk{at, at + 8 + form::readLe<std::uint32_t>(webp, at + 4)};
        if (paddedEnd(chunk) > webp.size()) {
            return std::nullopt;
        }
        chunks.push_back(chunk);
        at = paddedEnd(chunk);
    }
    return at == webp.size() ? std::optional(chunks) : std::nullopt;
}

std::optional<Bytes> bytesBesideExif(const Bytes& file) {
    if (file.size() >= 2 && file[0] == 0xFF && file[1] == 0xD8) {
        return jpegBesideExif(file);
    }
    if (startsWith(file, 0, "\x89PNG\r\n\x1a\n")) {
        return pngBesideExif(file);
    }
    if (startsWith(file, 0, "RIFF") && startsWith(file, 8, "WEBP")) {
        return webpBesideExif(file);
    }
    return std::nullopt;
}

}  // namespace tramor::geotag
