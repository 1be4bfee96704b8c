#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

namespace tramor::testing_support {

// `size` bytes drawn from a generator seeded with `seed`: the same bytes for
// the same seed, as a std::string or a byte vector.
template <typename Bytes = std::string>
Bytes randomBytes(std::size_t size, std::uint32_t seed) {
    std::mt19937 generator(seed);
    Bytes bytes(size, 0);
    for (auto& byte : bytes) {
        byte = static_cast<typename Bytes::value_type>(generator());
    }
    return bytes;
}

}  // namespace tramor::testing_support
