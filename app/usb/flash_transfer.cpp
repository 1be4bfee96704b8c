/*
 * Reads and writes device flash through the bridge library's entry points, 0x4000 bytes at a time.
 * Both directions share one chunk loop, transferChunks, which moves the address and data pointer,
 * drives the progress bar, pauses after each chunk and holds off the check timer. Each direction
 * passes in a step lambda that handles one chunk: CF_Read for reads, or CF_Erase followed by
 * CF_Write for writes. Every bridge call names device 0.
 */
#include "usb/flash_transfer.h"

#include <algorithm>
#include <cstring>

namespace tramor::usb {

namespace {

// Chunk size in bytes, 16 KiB, so four chunks make up one 64 KiB erase block.
constexpr std::uint32_t kChunk = 0x4000;
// Device index passed to every bridge call.
constexpr int kDevice = 0;

// Moves the region chunk by chunk with `step`, which tells whether a chunk succeeded.
template <typename Step>
bool transferChunks(const FlashPort& port, std::uint32_t address, std::uint8_t* data, int pause,
                    std::uint32_t length, Step step) {
    const std::uint32_t total = length;
    std::uint32_t remaining = length;
    // The bar's maximum is read once, so a region maps its full length onto 0..maximum.
    const auto maximum = static_cast<std::uint32_t>(port.progress.max());
    // Disabled for the whole transfer. An early return leaves it disabled, and only the success
    // path turns it back on. A zero length skips the loop, so the progress division never sees
    // total == 0.
    port.timerCheck.setEnabled(false);
    while (remaining > 0) {
        if (pause != 0) {
            // Position comes from the bytes already done. For a 0x10000-byte region the four
            // chunks set 0, 1/4, 1/2 and 3/4 of maximum before they run.
            port.progress.setPosition(static_cast<int>((total - remaining) * maximum / total));
        }
        // The last chunk is short when length is not a multiple of 0x4000.
        const std::uint32_t chunk = std::min(remaining, kChunk);
        if (!step(address, data, chunk)) {
            return false;
        }
        data += chunk;
        address += chunk;
        remaining -= chunk;
        // After the last chunk the bar is set exactly to maximum, which the pre-chunk formula
        // never reaches.
        if (remaining == 0 && pause != 0) {
            port.progress.setPosition(static_cast<int>(maximum));
        }
        // The pause also comes after the final chunk, and a zero pause skips only the progress
        // updates.
        port.clock.sleep(pause);
    }
    port.timerCheck.setEnabled(true);
    return true;
}

}  // namespace

bool readFlashRegion(const FlashPort& port, std::uint32_t address, std::uint8_t* destination,
                     int pause, std::uint32_t length) {
    const auto& read = port.bridge.CF_Read;
    return transferChunks(port, address, destination, pause, length,
                          [&read](std::uint32_t at, std::uint8_t* data, std::uint32_t chunk) {
                              // Each chunk is zeroed before the read, so a chunk that fails or is
                              // never reached holds zeros, not stale bytes.
                              std::memset(data, 0, chunk);
                              // An unbound entry point fails the chunk in the same way the
                              // bridge's zero return does.
                              return read != nullptr &&
                                     read(kDevice, static_cast<std::int32_t>(at), data,
                                          static_cast<std::int32_t>(chunk)) != 0;
                          });
}

bool writeFlashRegion(const FlashPort& port, std::uint32_t address, const std::uint8_t* source,
                      int pause, std::uint32_t length) {
    const BridgeEntryPoints& bridge = port.bridge;
    // The first chunk always erases. After that, erasedAny together with lastErased tracks which
    // 64 KiB block was erased last.
    bool erasedAny = false;
    std::uint32_t lastErased = 0;
    // The bridge takes the source by a plain pointer; a write only reads it.
    auto* data = const_cast<std::uint8_t*>(source);
    return transferChunks(
        port, address, data, pause, length,
        [&](std::uint32_t at, std::uint8_t* chunkData, std::uint32_t chunk) {
            if (bridge.CF_Erase == nullptr || bridge.CF_Write == nullptr) {
                return false;
            }
            // An erase runs when the upper 16 address bits change. From 0x340000 with length
            // 0x20000, the chunks at 0x340000 and 0x350000 erase, and the six others only write.
            if (!erasedAny || (at >> 16) != (lastErased >> 16)) {
                // Erase is passed the chunk's own address, not the block start.
                if (bridge.CF_Erase(kDevice, static_cast<std::int32_t>(at)) == 0) {
                    return false;
                }
                erasedAny = true;
                lastErased = at;
            }
            // Each chunk is written only after its block has been erased in this same call.
            return bridge.CF_Write(kDevice, static_cast<std::int32_t>(at), chunkData,
                                   static_cast<std::int32_t>(chunk)) != 0;
        });
}

}  // namespace tramor::usb
