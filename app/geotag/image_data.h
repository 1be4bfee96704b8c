#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tramor::geotag {

// A piece of a photo file: a JPEG segment from its marker, or a RIFF chunk
// from its name, to its end (a chunk's padding byte left out).
struct FilePiece {
    std::size_t at = 0;
    std::size_t end = 0;
};

// The segments of a JPEG between its start marker and its image data, and
// where the image data begins; nullopt when they run past the file's end.
struct JpegLayout {
    std::vector<FilePiece> segments;
    std::size_t imageData = 0;
};
std::optional<JpegLayout> jpegLayout(const std::vector<std::uint8_t>& jpeg);

// An APP1 segment that holds an Exif block.
bool isExifSegment(const std::vector<std::uint8_t>& jpeg, const FilePiece& segment);

// The chunks of a WebP; nullopt when they do not end with the file.
std::optional<std::vector<FilePiece>> webpChunks(const std::vector<std::uint8_t>& webp);

// Where the next chunk begins: chunks are padded to an even size.
inline std::size_t paddedEnd(const FilePiece& chunk) {
    return chunk.end + (chunk.end - chunk.at) % 2;
}

// A JPEG, PNG or WebP file's bytes without those that hold its Exif block:
// the image, its other segments or chunks and their order. Writing a
// position may change only what this leaves out. Nullopt for other files
// and for files whose structure runs past their end.
std::optional<std::vector<std::uint8_t>> bytesBesideExif(const std::vector<std::uint8_t>& file);

}  // namespace tramor::geotag
