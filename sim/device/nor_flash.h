#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tramor::sim {

// The device's flash memory as NOR flash behaves: erasing sets a whole
// 64 KiB block to 0xFF, and a write can only clear bits (new = old AND data),
// so data written over data without an erase comes out corrupted.
class NorFlash {
  public:
    static constexpr std::uint32_t kSize = 0x400000;
    static constexpr std::uint32_t kBlockSize = 0x10000;

    NorFlash() : bytes_(kSize, 0xFF) {}

    bool erase(std::uint32_t address);
    bool write(std::uint32_t address, std::span<const std::uint8_t> data);
    bool read(std::uint32_t address, std::span<std::uint8_t> out) const;

    // Puts bytes in place as the factory would (no erase needed).
    void program(std::uint32_t address, std::span<const std::uint8_t> data);
    std::span<const std::uint8_t> bytes() const { return bytes_; }

    // The flash kept in a file, so uploads survive a restart.
    bool load(const std::string& path);
    bool save(const std::string& path) const;

  private:
    bool inside(std::uint32_t address, std::size_t count) const {
        return address <= kSize && count <= kSize - address;
    }

    std::vector<std::uint8_t> bytes_;
};

}  // namespace tramor::sim
