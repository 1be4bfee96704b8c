// Reading FIT activity files: the file id, record, event, lap, session and
// activity messages that make the tracks, and what the user is told of a
// file that is damaged or holds no activity.
#include "files/fit.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "files/file_io.h"
#include "files/fit_messages.h"
#include "files/xml_time.h"

namespace tramor::files {

namespace {

// A FIT file of a day-long ride is a few MiB; nothing larger is an activity.
constexpr std::size_t kMaxFitFileBytes = std::size_t{256} << 20;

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
constexpr double kActivityFileType = 4;

// Seconds from the Unix epoch to the FIT epoch, 1989-12-31 00:00 UTC.
constexpr std::int64_t kFitEpochSeconds = 631065600;
// FIT times below this count seconds since the device was switched on, not a date.
constexpr double kFirstDateTime = 0x10000000;
// A semicircle is 180 degrees over 2^31.
constexpr double kDegreesPerSemicircle = 180.0 / 2147483648.0;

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

// An enumeration's value, none when the field holds something no byte can.
std::optional<double> enumValue(std::optional<double> value) {
    return value && *value >= 0 && *value <= 255 ? value : std::nullopt;
}

template <typename T>
void keepFirst(std::optional<T>& kept, const std::optional<T>& value) {
    if (!kept) {
        kept = value;
    }
}

// The first walk: what each file of the chain is and when it started.
class ActivityFinder : public FitMessageHandler {
  public:
    void fileStarts() override { files_.emplace_back(); }
    void fileEnds() override {}
    void message(const FitMessage& message) override {
        ActivityInfo& file = files_.back();
        switch (message.global()) {
            case kFileId:
                keepFirst(file.fileType, enumValue(message.value(0)));
                keepFirst(file.created, message.value(4));
                break;
            case kSport:
                keepFirst(file.sport, enumValue(message.value(0)));
                break;
            case kSession:
                keepFirst(file.sessionStart, message.value(2));
                keepFirst(file.sport, enumValue(message.value(5)));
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

std::optional<tracks::PointTime> fitTime(std::optional<double> seconds) {
    if (!seconds || *seconds < kFirstDateTime ||
        *seconds > std::numeric_limits<std::uint32_t>::max()) {
        return std::nullopt;
    }
    return tracks::PointTime(
        std::chrono::seconds(static_cast<std::int64_t>(*seconds) + kFitEpochSeconds));
}

// A name of the protocol's enumerations by its number.
struct Named {
    int number;
    const char* name;
};

template <std::size_t N>
std::string nameOf(const std::array<Named, N>& names, double number, const std::string& other) {
    const auto found = std::find_if(names.begin(), names.end(), [number](const Named& named) {
        return named.number == number;
    });
    return found == names.end() ? other : found->name;
}

constexpr std::array<Named, 10> kSports = {{{1, "Running"},
                                            {2, "Cycling"},
                                            {5, "Swimming"},
                                            {11, "Walking"},
                                            {12, "Cross-country skiing"},
                                            {13, "Alpine skiing"},
                                            {15, "Rowing"},
                                            {16, "Mountaineering"},
                                            {17, "Hiking"},
                                            {19, "Paddling"}}};

// The start of the activity in its local time as "2019-02-17 06:26" (UTC
// when the file does not tell the local time), or its sport when it has no time.
std::string activityName(const ActivityInfo& info) {
    std::optional<tracks::PointTime> start = fitTime(info.sessionStart);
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
    return info.sport ? nameOf(kSports, *info.sport, "Activity") : "";
}

// The kinds of FIT files that are no activity, for the sentence that refuses them.
constexpr std::array<Named, 16> kFileKinds = {{{1, "device description"},
                                               {2, "settings"},
                                               {3, "sport settings"},
                                               {5, "workout"},
                                               {6, "course"},
                                               {7, "schedule"},
                                               {9, "weight"},
                                               {10, "totals"},
                                               {11, "goals"},
                                               {14, "blood pressure"},
                                               {15, "monitoring"},
                                               {20, "activity summary"},
                                               {28, "monitoring"},
                                               {32, "monitoring"},
                                               {34, "segment"},
                                               {35, "segment"}}};

std::optional<double> firstOf(std::optional<double> preferred, std::optional<double> other) {
    return preferred ? preferred : other;
}

// The values of a record message: position in semicircles, altitude in
// fifths of a metre above -500 m, speed in mm/s, fractional cadence in 1/128.
tracks::TrackPoint recordPoint(const FitMessage& record) {
    tracks::TrackPoint point;
    const auto latitude = record.value(0);
    const auto longitude = record.value(1);
    if (latitude && longitude) {
        point.latitude = *latitude * kDegreesPerSemicircle;
        point.longitude = *longitude * kDegreesPerSemicircle;
        // A position typed unsigned reaches past the poles and the date line.
        if (std::abs(point.latitude) > kMaxLatitude || std::abs(point.longitude) > kMaxLongitude) {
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
        point.speedKmh = *speed / 1000 * tracks::kKmhPerMetrePerSecond;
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
class FitTrackEvents : public FitMessageHandler {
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

    void message(const FitMessage& message) override {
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
    const SkippedPoints& skipped() const { return skipped_; }

  private:
    // A timer that starts again after it stopped (a pause, by hand or
    // automatic) starts a segment with the next point.
    void timerEvent(const FitMessage& event) {
        constexpr double kTimer = 0;
        constexpr double kStart = 0;
        // stop, stop_all, stop_disable and stop_disable_all
        constexpr std::array<double, 4> kStops = {1, 4, 8, 9};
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

    void record(const FitMessage& message) {
        ++records_;
        tracks::TrackPoint point = recordPoint(message);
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
ReadStatus withoutTracks(const std::string& path, const FitWalk& walk,
                         const std::vector<ActivityInfo>& files) {
    if (!walk.damage.empty()) {
        return {ReadStatus::Kind::Damaged, path + " is damaged " + walk.damage + "."};
    }
    const bool anyActivity = std::any_of(
        files.begin(), files.end(), [](const ActivityInfo& file) { return file.isActivity(); });
    if (!anyActivity) {
        return {ReadStatus::Kind::Unusable,
                path + " is a FIT " +
                    nameOf(kFileKinds, *files.front().fileType,
                           "type " + std::to_string(static_cast<int>(*files.front().fileType))) +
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
std::string walkWarning(const std::string& path, const FitWalk& walk) {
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
    return head.size() >= kFitShortHeader &&
           (head[0] == kFitShortHeader || head[0] == kFitLongHeader) &&
           std::equal(kSignature.begin(), kSignature.end(), head.begin() + 8);
}

ReadStatus readTrackFitBytes(const std::string& path, std::span<const std::uint8_t> bytes,
                             TrackSink& sink) {
    if (!looksLikeFit(bytes)) {
        return {ReadStatus::Kind::Unusable, path + " is not a FIT file."};
    }
    ActivityFinder finder;
    walkFitMessages(bytes, finder);
    FitTrackEvents events(path, sink, finder.files());
    const FitWalk walk = walkFitMessages(bytes, events);
    if (events.tracks() == 0) {
        return withoutTracks(path, walk, finder.files());
    }
    ReadStatus status;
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
