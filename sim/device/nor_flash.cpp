/*
 * Implements the flash model on a 4 MiB byte vector. Erase fills the aligned 64 KiB block that
 * holds an address with 0xFF, write ANDs data into place, read copies bytes out, and program
 * overwrites them directly. Every call but program reports an out-of-range request with false;
 * program ignores it. load and save move the whole image to and from a file.
 */
#include "device/nor_flash.h"

#include <algorithm>
#include <fstream>

namespace tramor::sim {

bool NorFlash::erase(std::uint32_t address) {
    if (address >= kSize) {
        return false;
    }
    // Masking rounds down to the block start: 0x12345 & ~0xFFFF gives 0x10000, so all of
    // 0x10000..0x1FFFF is cleared, not only from the address on.
    const std::uint32_t block = address & ~(kBlockSize - 1);
    std::fill_n(bytes_.begin() + block, kBlockSize, 0xFF);
    return true;
}

bool NorFlash::write(std::uint32_t address, std::span<const std::uint8_t> data) {
    if (!inside(address, data.size())) {
        return false;
    }
    for (std::size_t i = 0; i < data.size(); ++i) {
        // AND can only clear bits: old 0xF0 written with 0x3C gives 0x30, not 0x3C.
        bytes_[address + i] &= data[i];
    }
    return true;
}

bool NorFlash::read(std::uint32_t address, std::span<std::uint8_t> out) const {
    if (!inside(address, out.size())) {
        return false;
    }
    std::copy_n(bytes_.begin() + address, out.size(), out.begin());
    return true;
}

void NorFlash::program(std::uint32_t address, std::span<const std::uint8_t> data) {
    if (inside(address, data.size())) {
        std::copy(data.begin(), data.end(), bytes_.begin() + address);
    }
}

bool NorFlash::load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> image(kSize);
    // A file shorter than kSize fails here, and the current contents stay, since bytes_ is
    // replaced only after a full read.
    if (!in.read(reinterpret_cast<char*>(image.data()), kSize)) {
        return false;
    }
    bytes_ = std::move(image);
    return true;
}

bool NorFlash::save(const std::string& path) const {
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes_.data()), kSize);
        if (!out) {
            return false;
        }
    }
    // Writing a temporary file and renaming it leaves the old file in place until the new image is
    // complete.
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace tramor::sim
