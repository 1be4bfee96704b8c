// Reading FIT activity files: the header and checksums, definition and data
// messages in either byte order (developer fields skipped by their size),
// compressed timestamp headers, and the file id, record, event, lap, session
// and activity messages a track is made of.
#include "files/fit.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "files/file_io.h"
#include "files/xml_time.h"
#include "form/bytes.h"

namespace tramor::files {

namespace {

// A FIT file of a day-long ride is a few MiB; nothing larger is an activity.
constexpr std::size_t kMaxFitFileBytes = std::size_t{256} << 20;

constexpr std::size_t kShortHeader = 12;
constexpr std::size_t kLongHeader = 14;
constexpr std::size_t kCrcBytes = 2;
constexpr std::size_t kLocalTypes = 16;

// The global numbers of the messages that make a track.
enum GlobalMessage : std::uint16_t {
    kFileId = 0,
    kSport = 12,
    kSession = 18,
    kLap = 19,
    kRecord = 20,
    kEvent = 21,
    kActivity = 34,
};
constexpr std::uint8_t kTimestampField = 253;
constexpr double kActivityFileType = 4;

// Seconds from the Unix epoch to the FIT epoch, 1989-12-31 00:00 UTC.
constexpr std::int64_t kFitEpochSeconds = 631065600;
// FIT times below this count seconds since the device was switched on, not a date.
constexpr double kFirstDateTime = 0x10000000;
// A semicircle is 180 degrees over 2^31.
constexpr double kDegreesPerSemicircle = 180.0 / 2147483648.0;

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

struct FieldDefinition {
    std::uint8_t number = 0;
    std::size_t offset = 0;  // from the start of the message's content
    std::uint8_t size = 0;
    std::uint8_t baseType = 0;
};

struct Definition {
    bool defined = false;
    bool bigEndian = false;
    std::uint16_t global = 0;
    std::vector<FieldDefinition> fields;
    // The content's size, developer fields included.
    std::size_t size = 0;
};

// A data message as its definition lays it out.
class Message {
  public:
    Message(const Definition& definition, std::span<const std::uint8_t> content,
            std::optional<std::uint32_t> timestamp)
        : definition_(definition), content_(content), timestamp_(timestamp) {}

    std::uint16_t global() const { return definition_.global; }
    // The time of the message, in seconds since the FIT epoch.
    std::optional<std::uint32_t> timestamp() const { return timestamp_; }

    // The field's number, none when the message lacks it or holds its invalid value.
    std::optional<double> value(std::uint8_t number) const {
        for (const FieldDefinition& field : definition_.fields) {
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

  private:
    const Definition& definition_;
    std::span<const std::uint8_t> content_;
    std::optional<std::uint32_t> timestamp_;
};

// Where the messages of a walk over a file go, file by file of a chain.
class MessageHandler {
  public:
    virtual ~MessageHandler() = default;
    virtual void fileStarts() = 0;
    virtual void message(const Message& message) = 0;
    virtual void fileEnds() = 0;
};

// What a walk over a file met besides its messages.
struct Walk {
    // Where and why reading stopped before the end of the data, "at byte N: ...".
    std::string damage;
    // The file ends before the data its header announces, or before its checksum.
    bool cutShort = false;
    bool badChecksum = false;
    // Bytes after the last FIT file of the chain that start no other.
    std::size_t ignoredTail = 0;
};

// Walks the messages of one FIT file of a chain.
class FileWalker {
  public:
    FileWalker(std::span<const std::uint8_t> bytes, MessageHandler& handler, Walk& walk)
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
        if (headerSize != kLongHeader || bytes_.size() < start + kLongHeader) {
            return;
        }
        const std::uint16_t stored = form::readLe<std::uint16_t>(bytes_, start + kShortHeader);
        // Writers may leave the header's checksum 0.
        if (stored != 0 && fitCrc(bytes_.subspan(start, kShortHeader)) != stored) {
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
        Definition definition;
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
        const Definition& definition = definitions_[local];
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
        if (const auto full = Message(definition, content, time).value(kTimestampField)) {
            lastTimestamp_ = static_cast<std::uint32_t>(*full);
            time = lastTimestamp_;
        }
        handler_.message(Message(definition, content, time));
        return true;
    }

    std::span<const std::uint8_t> bytes_;
    MessageHandler& handler_;
    Walk& walk_;
    std::array<Definition, kLocalTypes> definitions_{};
    std::optional<std::uint32_t> lastTimestamp_;
    std::size_t at_ = 0;
    std::size_t end_ = 0;
    bool complete_ = false;
    std::string damage_;
};

// Walks the messages of every FIT file chained in `bytes`, which start like one.
Walk walkFit(std::span<const std::uint8_t> bytes, MessageHandler& handler) {
    Walk walk;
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

// What names an activity and tells it from other FIT files.
struct ActivityInfo {
    std::optional<double> fileType;
    std::optional<double> created;
    std::optional<double> sessionStart;
    std::optional<double> firstRecord;
    std::optional<double> sport;
    // Local time minus UTC, in seconds, as the activity message tells it.
    std::optional<double> localOffset;

    bool isActivity() const { return !fileType || *fileType == kActivityFileType; }
};

template <typename T>
void keepFirst(std::optional<T>& kept, const std::optional<T>& value) {
    if (!kept) {
        kept = value;
    }
}

// The first walk: what each file of the chain is and when it started.
class ActivityFinder : public MessageHandler {
  public:
    void fileStarts() override { files_.emplace_back(); }
    void fileEnds() override {}
    void message(const Message& message) override {
        ActivityInfo& file = files_.back();
        switch (message.global()) {
            case kFileId:
                keepFirst(file.fileType, message.value(0));
                keepFirst(file.created, message.value(4));
                break;
            case kSport:
                keepFirst(file.sport, message.value(0));
                break;
            case kSession:
                keepFirst(file.sessionStart, message.value(2));
                keepFirst(file.sport, message.value(5));
                break;
            case kRecord:
                if (message.timestamp()) {
                    keepFirst(file.firstRecord, std::optional<double>(*message.timestamp()));
                }
                break;
            case kActivity:
                if (const auto local = message.value(5); local && message.timestamp()) {
                    keepFirst(file.localOffset, std::optional(*local - *message.timestamp()));
                }
                break;
            default:
                break;
        }
    }

    const std::vector<ActivityInfo>& files() const { return files_; }

  private:
    std::vector<ActivityInfo> files_;
};

std::optional<PointTime> fitTime(std::optional<double> seconds) {
    if (!seconds || *seconds < kFirstDateTime) {
        return std::nullopt;
    }
    return PointTime(std::chrono::seconds(static_cast<std::int64_t>(*seconds) + kFitEpochSeconds));
}

const char* sportName(double sport) {
    static constexpr std::array<const char*, 20> kSports = {"Activity",
                                                            "Running",
                                                            "Cycling",
                                                            "Transition",
                                                            "Fitness equipment",
                                                            "Swimming",
                                                            "Basketball",
                                                            "Soccer",
                                                            "Tennis",
                                                            "American football",
                                                            "Training",
                                                            "Walking",
                                                            "Cross-country skiing",
                                                            "Alpine skiing",
                                                            "Snowboarding",
                                                            "Rowing",
                                                            "Mountaineering",
                                                            "Hiking",
                                                            "Multisport",
                                                            "Paddling"};
    const auto index = static_cast<std::size_t>(sport);
    return index < kSports.size() ? kSports[index] : kSports[0];
}

// The start of the activity in its local time as "2019-02-17 06:26" (UTC
// when the file does not tell the local time), or its sport when it has no time.
std::string activityName(const ActivityInfo& info) {
    std::optional<PointTime> start = fitTime(info.sessionStart);
    keepFirst(start, fitTime(info.firstRecord));
    keepFirst(start, fitTime(info.created));
    constexpr double kMaxOffsetSeconds = 14 * 3600;
    if (start) {
        if (info.localOffset && std::abs(*info.localOffset) <= kMaxOffsetSeconds) {
            *start += std::chrono::seconds(static_cast<std::int64_t>(*info.localOffset));
        }
        std::string name = xmlDateTimeText(*start).substr(0, 16);
        name[10] = ' ';
        return name;
    }
    return info.sport ? sportName(*info.sport) : "";
}

// The kind of a FIT file that is no activity, for the sentence that refuses it.
std::string fileKindName(double type) {
    switch (static_cast<int>(type)) {
        case 1:
            return "device description";
        case 2:
            return "settings";
        case 3:
            return "sport settings";
        case 5:
            return "workout";
        case 6:
            return "course";
        case 7:
            return "schedule";
        case 9:
            return "weight";
        case 10:
            return "totals";
        case 11:
            return "goals";
        case 14:
            return "blood pressure";
        case 15:
        case 28:
        case 32:
            return "monitoring";
        case 20:
            return "activity summary";
        case 34:
        case 35:
            return "segment";
        default:
            return "type " + std::to_string(static_cast<int>(type));
    }
}

std::optional<double> firstOf(std::optional<double> preferred, std::optional<double> other) {
    return preferred ? preferred : other;
}

// The values of a record message: position in semicircles, altitude in
// fifths of a metre above -500 m, speed in mm/s, fractional cadence in 1/128.
FilePoint recordPoint(const Message& record) {
    FilePoint point;
    const auto latitude = record.value(0);
    const auto longitude = record.value(1);
    if (latitude && longitude) {
        point.latitude = *latitude * kDegreesPerSemicircle;
        point.longitude = *longitude * kDegreesPerSemicircle;
        if (std::abs(point.latitude) > kMaxLatitude) {
            point.latitude = point.longitude = 0;
        }
    }
    if (record.timestamp()) {
        point.time = fitTime(static_cast<double>(*record.timestamp()));
    }
    if (const auto altitude = firstOf(record.value(78), record.value(2))) {
        // A 32-bit altitude reaches far beyond any place; there it is damaged, not a value.
        if (const double metres = *altitude / 5 - 500; metres <= kMaxElevation) {
            point.elevation = metres;
        }
    }
    if (const auto speed = firstOf(record.value(73), record.value(6))) {
        point.speedKmh = *speed / 1000 * kKmhPerMetrePerSecond;
    }
    point.heartRate = record.value(3);
    if (const auto cadence = record.value(4)) {
        point.cadence = *cadence + record.value(53).value_or(0) / 128;
    }
    point.power = record.value(7);
    point.temperature = record.value(13);
    return point;
}

// The second walk: the records of each activity of the chain, handed to the sink.
class FitTrackEvents : public MessageHandler {
  public:
    FitTrackEvents(const std::string& path, TrackSink& sink, const std::vector<ActivityInfo>& files)
        : path_(path), sink_(sink), files_(files) {}

    void fileStarts() override {
        ++file_;
        reading_ = files_[file_].isActivity();
        trackBegun_ = false;
        timerStopped_ = false;
        segmentStarts_ = false;
    }

    void fileEnds() override {
        if (trackBegun_) {
            sink_.endTrack();
            ++tracks_;
        }
    }

    void message(const Message& message) override {
        if (!reading_) {
            return;
        }
        switch (message.global()) {
            case kEvent:
                timerEvent(message);
                break;
            case kLap:
                segmentStarts_ = true;
                break;
            case kRecord:
                record(message);
                break;
            default:
                break;
        }
    }

    int tracks() const { return tracks_; }
    std::size_t records() const { return records_; }
    const SkippedPoints& skipped() const { return skipped_; }

  private:
    // A timer that starts again after it stopped (a pause, by hand or
    // automatic) starts a segment with the next point.
    void timerEvent(const Message& event) {
        constexpr double kTimer = 0;
        constexpr double kStart = 0;
        constexpr std::array<double, 4> kStops = {1, 4, 8,
                                                  9};  // stop, stop_all, stop_disable(_all)
        if (event.value(0) != kTimer) {
            return;
        }
        const std::optional<double> type = event.value(1);
        if (type == kStart && timerStopped_) {
            segmentStarts_ = true;
            timerStopped_ = false;
        } else if (type && std::find(kStops.begin(), kStops.end(), *type) != kStops.end()) {
            timerStopped_ = true;
        }
    }

    void record(const Message& message) {
        ++records_;
        FilePoint point = recordPoint(message);
        if (!point.hasPosition()) {
            skipped_.add(path_ + ", record " + std::to_string(records_));
            return;
        }
        point.startsSegment = segmentStarts_ && trackBegun_;
        segmentStarts_ = false;
        if (!trackBegun_) {
            trackBegun_ = true;
            sink_.beginTrack(activityName(files_[file_]));
        }
        sink_.point(point);
    }

    const std::string& path_;
    TrackSink& sink_;
    const std::vector<ActivityInfo>& files_;
    std::size_t file_ = std::numeric_limits<std::size_t>::max();
    bool reading_ = false;
    bool trackBegun_ = false;
    bool timerStopped_ = false;
    // The next point with a position starts a segment.
    bool segmentStarts_ = false;
    int tracks_ = 0;
    std::size_t records_ = 0;
    SkippedPoints skipped_;
};

// Why a file gave no track.
ReadStatus withoutTracks(const std::string& path, const Walk& walk,
                         const std::vector<ActivityInfo>& files) {
    if (!walk.damage.empty()) {
        return {ReadStatus::Kind::Damaged, path + " is damaged " + walk.damage + "."};
    }
    const bool anyActivity = std::any_of(
        files.begin(), files.end(), [](const ActivityInfo& file) { return file.isActivity(); });
    if (!anyActivity) {
        return {ReadStatus::Kind::Unusable,
                path + " is a FIT " + fileKindName(*files.front().fileType) +
                    " file, not an activity: only activities are read as tracks."};
    }
    if (walk.cutShort) {
        return {ReadStatus::Kind::Damaged,
                path + " is cut short before the first point with a position."};
    }
    return {ReadStatus::Kind::Unusable,
            path + " holds no track with positions (an indoor activity?)."};
}

void appendSentence(std::string& text, const std::string& sentence) {
    if (!sentence.empty()) {
        text += (text.empty() ? "" : " ") + sentence;
    }
}

// What was left out of, or may be wrong in, a file whose tracks were read.
// A recording cut short by a flat battery, or one whose checksum fails, is
// often the only copy of the activity: its points are kept and the user told.
std::string walkWarning(const std::string& path, const Walk& walk) {
    std::string warning;
    if (walk.cutShort) {
        appendSentence(warning, path + " is cut short: the points before the cut were read.");
    }
    if (walk.badChecksum) {
        appendSentence(warning, path +
                                    " fails its checksum: its points were read as they are, but "
                                    "some of them may be wrong.");
    }
    if (!walk.damage.empty()) {
        appendSentence(warning,
                       path + " is damaged " + walk.damage + ": the points before it were read.");
    }
    if (walk.ignoredTail != 0) {
        appendSentence(warning, path + ": " + std::to_string(walk.ignoredTail) +
                                    " bytes after the end of the FIT data were left out.");
    }
    return warning;
}

}  // namespace

bool looksLikeFit(std::span<const std::uint8_t> head) {
    constexpr std::array<std::uint8_t, 4> kSignature = {'.', 'F', 'I', 'T'};
    return head.size() >= kShortHeader && (head[0] == kShortHeader || head[0] == kLongHeader) &&
           std::equal(kSignature.begin(), kSignature.end(), head.begin() + 8);
}

ReadStatus readTrackFitBytes(const std::string& path, std::span<const std::uint8_t> bytes,
                             TrackSink& sink) {
    if (!looksLikeFit(bytes)) {
        return {ReadStatus::Kind::Unusable, path + " is not a FIT file."};
    }
    ActivityFinder finder;
    walkFit(bytes, finder);
    FitTrackEvents events(path, sink, finder.files());
    const Walk walk = walkFit(bytes, events);
    ReadStatus status;
    if (events.tracks() == 0) {
        status = withoutTracks(path, walk, finder.files());
        return status;
    }
    status.warning = events.skipped().message();
    appendSentence(status.warning, walkWarning(path, walk));
    return status;
}

ReadStatus readTrackFit(const std::string& path, TrackSink& sink) {
    const FileBytes file = readFileBytes(path, kMaxFitFileBytes);
    if (!file.exists) {
        return {ReadStatus::Kind::Missing, path + " does not exist."};
    }
    if (!file.error.empty()) {
        return {ReadStatus::Kind::Unusable, file.error};
    }
    return readTrackFitBytes(path, file.bytes, sink);
}

}  // namespace tramor::files
