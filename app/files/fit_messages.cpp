// Reading the messages of FIT files as the protocol lays them out.
#include "files/fit_messages.h"

#include <array>
#include <bit>
#include <cmath>
#include <limits>

#include "files/fit.h"
#include "form/bytes.h"

namespace tramor::files {

namespace {

constexpr std::size_t kCrcBytes = 2;
constexpr std::size_t kLocalTypes = 16;

// The CRC-16 FIT files carry (polynomial 0xA001, reflected, starting at 0),
// taken four bits at a time as the protocol describes it.
std::uint16_t fitCrc(std::span<const std::uint8_t> bytes) {
    static constexpr std::array<std::uint16_t, 16> kTable = {
        0x0000, 0xCC01, 0xD801, 0x1400, 0xF001, 0x3C00, 0x2800, 0xE401,
        0xA001, 0x6C00, 0x7800, 0xB401, 0x5000, 0x9C01, 0x8801, 0x4400};
    std::uint16_t crc = 0;
    for (const std::uint8_t byte : bytes) {
        for (const unsigned nibble : {byte & 0xFu, static_cast<unsigned>(byte) >> 4u}) {
            const std::uint16_t low = kTable[crc & 0xFu];
            crc = static_cast<std::uint16_t>(((crc >> 4u) & 0x0FFFu) ^ low ^ kTable[nibble]);
        }
    }
    return crc;
}

// How a base type's values are laid out and which value stands for "none".
struct BaseType {
    std::uint8_t size = 1;
    bool isSigned = false;
    bool isFloat = false;
    bool zeroIsInvalid = false;
};

// The base types by their number (the low five bits of the base type byte);
// strings and unknown types are bytes, never read as numbers.
std::optional<BaseType> baseTypeOf(std::uint8_t code) {
    static constexpr std::array<std::optional<BaseType>, 17> kTypes = {{
        BaseType{1, false, false, false},  // enum
        BaseType{1, true, false, false},   // sint8
        BaseType{1, false, false, false},  // uint8
        BaseType{2, true, false, false},   // sint16
        BaseType{2, false, false, false},  // uint16
        BaseType{4, true, false, false},   // sint32
        BaseType{4, false, false, false},  // uint32
        std::nullopt,                      // string
        BaseType{4, false, true, false},   // float32
        BaseType{8, false, true, false},   // float64
        BaseType{1, false, false, true},   // uint8z
        BaseType{2, false, false, true},   // uint16z
        BaseType{4, false, false, true},   // uint32z
        BaseType{1, false, false, false},  // byte
        BaseType{8, true, false, false},   // sint64
        BaseType{8, false, false, false},  // uint64
        BaseType{8, false, false, true},   // uint64z
    }};
    const std::size_t number = code & 0x1Fu;
    return number < kTypes.size() ? kTypes[number] : std::nullopt;
}

std::uint64_t readUnsigned(std::span<const std::uint8_t> bytes, bool bigEndian) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        value = (value << 8u) | bytes[bigEndian ? i : bytes.size() - 1 - i];
    }
    return value;
}

// The first value of a field of `type`; none for the type's invalid value.
std::optional<double> decodeValue(std::span<const std::uint8_t> bytes, const BaseType& type,
                                  bool bigEndian) {
    const std::uint64_t raw = readUnsigned(bytes.first(type.size), bigEndian);
    const unsigned bits = 8u * type.size;
    const std::uint64_t allOnes =
        bits == 64 ? std::numeric_limits<std::uint64_t>::max() : (std::uint64_t{1} << bits) - 1;
    if (type.isFloat) {
        const double value = bits == 32 ? std::bit_cast<float>(static_cast<std::uint32_t>(raw))
                                        : std::bit_cast<double>(raw);
        return raw == allOnes || !std::isfinite(value) ? std::nullopt : std::optional(value);
    }
    if (type.zeroIsInvalid) {
        return raw == 0 ? std::nullopt : std::optional(static_cast<double>(raw));
    }
    if (!type.isSigned) {
        return raw == allOnes ? std::nullopt : std::optional(static_cast<double>(raw));
    }
    const std::uint64_t largest = allOnes >> 1u;
    if (raw == largest) {
        return std::nullopt;
    }
    const bool negative = raw > largest;
    return negative ? -static_cast<double>(allOnes - raw) - 1 : static_cast<double>(raw);
}

// Walks the messages of one FIT file of a chain.
class FileWalker {
  public:
    FileWalker(std::span<const std::uint8_t> bytes, FitMessageHandler& handler, FitWalk& walk)
        : bytes_(bytes), handler_(handler), walk_(walk) {}

    // Reads the file that starts at `start`; where the next file of the
    // chain may start, or none when reading cannot go on.
    std::optional<std::size_t> read(std::size_t start) {
        const std::size_t headerSize = bytes_[start];
        const std::uint32_t dataSize = form::readLe<std::uint32_t>(bytes_, start + 4);
        checkHeader(start, headerSize);
        at_ = start + headerSize;
        end_ = at_ + dataSize;
        complete_ = dataSize != 0 && end_ + kCrcBytes <= bytes_.size();
        if (!complete_) {
            walk_.cutShort = true;
            // A writer that stopped before the end leaves the size 0.
            if (dataSize == 0 || end_ > bytes_.size()) {
                end_ = bytes_.size();
            }
        } else if (fitCrc(bytes_.subspan(start, end_ + kCrcBytes - start)) != 0) {
            walk_.badChecksum = true;
        }
        handler_.fileStarts();
        const bool whole = readMessages();
        handler_.fileEnds();
        if (!whole || !complete_) {
            return std::nullopt;
        }
        return end_ + kCrcBytes;
    }

  private:
    void checkHeader(std::size_t start, std::size_t headerSize) {
        if (headerSize != kFitLongHeader || bytes_.size() < start + kFitLongHeader) {
            return;
        }
        const std::uint16_t stored = form::readLe<std::uint16_t>(bytes_, start + kFitShortHeader);
        // Writers may leave the header's checksum 0.
        if (stored != 0 && fitCrc(bytes_.subspan(start, kFitShortHeader)) != stored) {
            walk_.badChecksum = true;
        }
    }

    bool readMessages() {
        while (at_ < end_) {
            const std::uint8_t header = bytes_[at_];
            const std::size_t messageStart = at_++;
            bool read = false;
            if ((header & 0x80u) != 0) {
                read = readCompressedTimestampMessage(header);
            } else if ((header & 0x40u) != 0) {
                read = readDefinition(header & 0x0Fu, (header & 0x20u) != 0);
            } else {
                read = readData(header & 0x0Fu, std::nullopt);
            }
            if (!read) {
                if (!damage_.empty()) {
                    walk_.damage = "at byte " + std::to_string(messageStart) + ": " + damage_;
                }
                return false;
            }
        }
        return true;
    }

    // A data message of local type 0 to 3 whose header carries the last five
    // bits of its time: it is the first time after the last full timestamp
    // that ends in those bits.
    bool readCompressedTimestampMessage(std::uint8_t header) {
        std::optional<std::uint32_t> time;
        if (lastTimestamp_) {
            const std::uint32_t offset = header & 0x1Fu;
            time = *lastTimestamp_ + ((offset - (*lastTimestamp_ & 0x1Fu)) & 0x1Fu);
            lastTimestamp_ = time;
        }
        return readData((header >> 5u) & 0x03u, time);
    }

    // Whether `size` more bytes are there; when not, a file that was cut
    // short simply ends, a whole one is damaged.
    bool has(std::size_t size, const char* what) {
        if (end_ - at_ >= size) {
            return true;
        }
        if (complete_) {
            damage_ = std::string(what) + " runs past the end of the data";
        }
        return false;
    }

    bool readDefinition(std::size_t local, bool withDeveloperFields) {
        constexpr const char* kWhat = "a definition message";
        if (!has(5, kWhat)) {
            return false;
        }
        FitDefinition definition;
        definition.defined = true;
        const std::uint8_t architecture = bytes_[at_ + 1];
        if (architecture > 1) {
            damage_ = "a definition message gives the byte order " + std::to_string(architecture) +
                      ", neither 0 (little-endian) nor 1 (big-endian)";
            return false;
        }
        definition.bigEndian = architecture == 1;
        definition.global = static_cast<std::uint16_t>(
            readUnsigned(bytes_.subspan(at_ + 2, 2), definition.bigEndian));
        const std::size_t fieldCount = bytes_[at_ + 4];
        at_ += 5;
        if (!has(fieldCount * 3, kWhat)) {
            return false;
        }
        for (std::size_t i = 0; i < fieldCount; ++i, at_ += 3) {
            definition.fields.push_back(
                {bytes_[at_], definition.size, bytes_[at_ + 1], bytes_[at_ + 2]});
            definition.size += bytes_[at_ + 1];
        }
        if (withDeveloperFields) {
            if (!has(1, kWhat)) {
                return false;
            }
            const std::size_t developerCount = bytes_[at_++];
            if (!has(developerCount * 3, kWhat)) {
                return false;
            }
            for (std::size_t i = 0; i < developerCount; ++i, at_ += 3) {
                definition.size += bytes_[at_ + 1];
            }
        }
        definitions_[local] = std::move(definition);
        return true;
    }

    bool readData(std::size_t local, std::optional<std::uint32_t> time) {
        const FitDefinition& definition = definitions_[local];
        if (!definition.defined) {
            damage_ = "a data message of local type " + std::to_string(local) +
                      " comes before any definition of that type";
            return false;
        }
        if (!has(definition.size, "a data message")) {
            return false;
        }
        const std::span<const std::uint8_t> content = bytes_.subspan(at_, definition.size);
        at_ += definition.size;
        const auto full = FitMessage(definition, content, time).value(kFitTimestampField);
        // A timestamp is a 32-bit count of seconds; a field typed otherwise is no time.
        if (full && *full >= 0 && *full <= std::numeric_limits<std::uint32_t>::max()) {
            lastTimestamp_ = static_cast<std::uint32_t>(*full);
            time = lastTimestamp_;
        }
        handler_.message(FitMessage(definition, content, time));
        return true;
    }

    std::span<const std::uint8_t> bytes_;
    FitMessageHandler& handler_;
    FitWalk& walk_;
    std::array<FitDefinition, kLocalTypes> definitions_{};
    std::optional<std::uint32_t> lastTimestamp_;
    std::size_t at_ = 0;
    std::size_t end_ = 0;
    bool complete_ = false;
    std::string damage_;
};

}  // namespace

std::optional<double> FitMessage::value(std::uint8_t number) const {
    for (const FitFieldDefinition& field : definition_.fields) {
        if (field.number != number) {
            continue;
        }
        const std::optional<BaseType> type = baseTypeOf(field.baseType);
        if (!type || field.size < type->size) {
            return std::nullopt;
        }
        return decodeValue(content_.subspan(field.offset, field.size), *type,
                           definition_.bigEndian);
    }
    return std::nullopt;
}

FitWalk walkFitMessages(std::span<const std::uint8_t> bytes, FitMessageHandler& handler) {
    FitWalk walk;
    std::size_t start = 0;
    while (true) {
        const std::optional<std::size_t> next = FileWalker(bytes, handler, walk).read(start);
        if (!next || *next == bytes.size()) {
            return walk;
        }
        if (!looksLikeFit(bytes.subspan(*next))) {
            walk.ignoredTail = bytes.size() - *next;
            return walk;
        }
        start = *next;
    }
}

}  // namespace tramor::files
