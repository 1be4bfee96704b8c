#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace tramor::geotag {

// A JPEG, PNG or WebP file's bytes without those that hold its Exif block:
// the image, its other segments or chunks and their order. Writing a
// position may change only what this leaves out. Nullopt for other files
// and for files whose structure runs past their end.
std::optional<std::vector<std::uint8_t>> bytesBesideExif(const std::vector<std::uint8_t>& file);

}  // namespace tramor::geotag
