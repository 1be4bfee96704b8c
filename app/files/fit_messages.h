#pragma once

// The messages of FIT files: definition and data messages in either byte
// order (developer fields skipped by their size), compressed timestamp
// headers, files chained one after another, and their checksums.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tramor::files {

inline constexpr std::size_t kFitShortHeader = 12;
inline constexpr std::size_t kFitLongHeader = 14;
// The field every message may carry its time in, in seconds since the FIT epoch.
inline constexpr std::uint8_t kFitTimestampField = 253;

struct FitFieldDefinition {
    std::uint8_t number = 0;
    std::size_t offset = 0;  // from the start of the message's content
    std::uint8_t size = 0;
    std::uint8_t baseType = 0;
};

struct FitDefinition {
    bool defined = false;
    bool bigEndian = false;
    std::uint16_t global = 0;
    std::vector<FitFieldDefinition> fields;
    // The content's size, developer fields included.
    std::size_t size = 0;
};

// A data message as its definition lays it out.
class FitMessage {
  public:
    FitMessage(const FitDefinition& definition, std::span<const std::uint8_t> content,
               std::optional<std::uint32_t> timestamp)
        : definition_(definition), content_(content), timestamp_(timestamp) {}

    std::uint16_t global() const { return definition_.global; }
    // The time of the message, in seconds since the FIT epoch.
    std::optional<std::uint32_t> timestamp() const { return timestamp_; }

    // The value of the field `number`, none when the message lacks it or
    // holds the invalid value of its type.
    std::optional<double> value(std::uint8_t number) const;

  private:
    const FitDefinition& definition_;
    std::span<const std::uint8_t> content_;
    std::optional<std::uint32_t> timestamp_;
};

// Where the messages of a walk over a file go, file by file of a chain.
class FitMessageHandler {
  public:
    virtual ~FitMessageHandler() = default;
    virtual void fileStarts() = 0;
    virtual void message(const FitMessage& message) = 0;
    virtual void fileEnds() = 0;
};

// What a walk over a file met besides its messages.
struct FitWalk {
    // Where and why reading stopped before the end of the data, "at byte N: ...".
    std::string damage;
    // The file ends before the data its header announces, or before its checksum.
    bool cutShort = false;
    bool badChecksum = false;
    // Bytes after the last FIT file of the chain that start no other.
    std::size_t ignoredTail = 0;
};

// Walks the messages of every FIT file chained in `bytes`, which start like one.
FitWalk walkFitMessages(std::span<const std::uint8_t> bytes, FitMessageHandler& handler);

}  // namespace tramor::files
