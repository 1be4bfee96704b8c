#include "platform/exiv2_photos.h"

#include <exiv2/exiv2.hpp>
#include <exiv2/webpimage.hpp>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "files/file_io.h"

namespace tramor::platform {

namespace {

// Photos larger than this are refused rather than read into memory.
constexpr std::size_t kMaxPhotoBytes = std::size_t{1} << 30;

// Arc seconds are written in ten-thousandths: 3 mm on the ground.
constexpr std::int64_t kSecondParts = 10000;

std::optional<std::string> textOf(const Exiv2::ExifData& exif, const char* key) {
    const auto found = exif.findKey(Exiv2::ExifKey(key));
    if (found == exif.end()) {
        return std::nullopt;
    }
    return found->toString();
}

// Raw camera files and TIFFs keep maker data at offsets that rewriting can
// break; only these kinds are written.
bool writtenKind(int imageType) {
    return imageType == Exiv2::ImageType::jpeg || imageType == Exiv2::ImageType::png ||
           imageType == Exiv2::ImageType::webp;
}

constexpr const char* kNotWrittenKind = "only JPEG, PNG and WebP photos are written";

bool holds(const Exiv2::ExifData& exif, const char* key) {
    return exif.findKey(Exiv2::ExifKey(key)) != exif.end();
}

// "47/1 30/1 123456/10000": degrees, minutes and seconds of an angle's size.
std::string degreesMinutesSeconds(double degrees) {
    const auto parts =
        static_cast<std::int64_t>(std::llround(std::fabs(degrees) * 3600 * kSecondParts));
    const std::int64_t wholeDegrees = parts / (3600 * kSecondParts);
    const std::int64_t minutes = parts % (3600 * kSecondParts) / (60 * kSecondParts);
    const std::int64_t seconds = parts % (60 * kSecondParts);
    return std::to_string(wholeDegrees) + "/1 " + std::to_string(minutes) + "/1 " +
           std::to_string(seconds) + "/" + std::to_string(kSecondParts);
}

std::string twoDigits(unsigned value) {
    return (value < 10 ? "0" : "") + std::to_string(value);
}

void setAltitude(Exiv2::ExifData& exif, const std::optional<double>& altitude) {
    for (const char* key : {"Exif.GPSInfo.GPSAltitudeRef", "Exif.GPSInfo.GPSAltitude"}) {
        const auto found = exif.findKey(Exiv2::ExifKey(key));
        if (found != exif.end()) {
            exif.erase(found);
        }
    }
    if (!altitude) {
        return;
    }
    // Centimetres; the reference byte is 1 below sea level.
    exif["Exif.GPSInfo.GPSAltitudeRef"] = *altitude < 0 ? "1" : "0";
    exif["Exif.GPSInfo.GPSAltitude"] =
        std::to_string(std::llround(std::fabs(*altitude) * 100)) + "/100";
}

void setTime(Exiv2::ExifData& exif, std::chrono::sys_seconds time) {
    const auto day = std::chrono::floor<std::chrono::days>(time);
    const std::chrono::year_month_day date{day};
    const std::chrono::hh_mm_ss clock{time - day};
    exif["Exif.GPSInfo.GPSTimeStamp"] = std::to_string(clock.hours().count()) + "/1 " +
                                        std::to_string(clock.minutes().count()) + "/1 " +
                                        std::to_string(clock.seconds().count()) + "/1";
    exif["Exif.GPSInfo.GPSDateStamp"] = std::to_string(static_cast<int>(date.year())) + ":" +
                                        twoDigits(static_cast<unsigned>(date.month())) + ":" +
                                        twoDigits(static_cast<unsigned>(date.day()));
}

void setGpsTags(Exiv2::ExifData& exif, const geotag::GpsPosition& position) {
    exif["Exif.GPSInfo.GPSVersionID"] = "2 3 0 0";
    exif["Exif.GPSInfo.GPSLatitudeRef"] = position.latitude < 0 ? "S" : "N";
    exif["Exif.GPSInfo.GPSLatitude"] = degreesMinutesSeconds(position.latitude);
    exif["Exif.GPSInfo.GPSLongitudeRef"] = position.longitude < 0 ? "W" : "E";
    exif["Exif.GPSInfo.GPSLongitude"] = degreesMinutesSeconds(position.longitude);
    setAltitude(exif, position.altitude);
    setTime(exif, position.time);
    exif["Exif.GPSInfo.GPSMapDatum"] = "WGS-84";
}

// The photo's bytes with the GPS tags set; an error text when it cannot be done.
std::string withPosition(const std::vector<std::uint8_t>& bytes,
                         const geotag::GpsPosition& position, std::string& content) {
    try {
        auto image = Exiv2::ImageFactory::open(bytes.data(), static_cast<long>(bytes.size()));
        if (!writtenKind(image->imageType())) {
            return kNotWrittenKind;
        }
        image->readMetadata();
        // The XMP packet is written back as it was, not serialised anew.
        image->writeXmpFromPacket(true);
        setGpsTags(image->exifData(), position);
        image->writeMetadata();
        Exiv2::BasicIo& io = image->io();
        io.open();
        io.seek(0, Exiv2::BasicIo::beg);
        const Exiv2::DataBuf written = io.read(static_cast<long>(io.size()));
        content.assign(reinterpret_cast<const char*>(written.pData_),
                       static_cast<std::size_t>(written.size_));
        return {};
    } catch (const Exiv2::AnyError& error) {
        return std::string("the position cannot be written: ") + error.what();
    }
}

}  // namespace

Exiv2Photos::Exiv2Photos() {
    // Failures come back as values; exiv2's own warnings would only repeat them.
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
}

geotag::PhotoRead Exiv2Photos::read(const std::string& path) {
    geotag::PhotoRead read;
    std::error_code ignored;
    if (!std::filesystem::exists(path, ignored)) {
        read.error = "no such photo";
        return read;
    }
    try {
        auto image = Exiv2::ImageFactory::open(path, false);
        image->readMetadata();
        const Exiv2::ExifData& exif = image->exifData();
        read.tags.dateTimeOriginal = textOf(exif, "Exif.Photo.DateTimeOriginal");
        read.tags.offsetTimeOriginal = textOf(exif, "Exif.Photo.OffsetTimeOriginal");
        read.tags.hasPosition =
            holds(exif, "Exif.GPSInfo.GPSLatitude") && holds(exif, "Exif.GPSInfo.GPSLongitude");
        if (!writtenKind(image->imageType())) {
            read.tags.leftAlone = kNotWrittenKind;
        }
    } catch (const Exiv2::AnyError& error) {
        read.error = std::string("cannot be read: ") + error.what();
    }
    return read;
}

std::string Exiv2Photos::writePosition(const std::string& path, const geotag::GpsPosition& position,
                                       bool keepBackup) {
    const files::FileBytes original = files::readFileBytes(path, kMaxPhotoBytes);
    if (!original.exists) {
        return "no such photo";
    }
    if (!original.error.empty()) {
        return original.error;
    }
    std::string content;
    if (std::string error = withPosition(original.bytes, position, content); !error.empty()) {
        return error;
    }
    const std::string backup = photoBackupPath(path);
    std::error_code ignored;
    const bool newBackup = keepBackup && !std::filesystem::exists(backup, ignored);
    if (newBackup) {
        const std::string_view bytes(reinterpret_cast<const char*>(original.bytes.data()),
                                     original.bytes.size());
        if (std::string error = files::writeFileAtomically(backup, bytes); !error.empty()) {
            return error;
        }
    }
    std::string error = files::writeFileAtomically(path, content);
    if (!error.empty() && newBackup) {
        std::filesystem::remove(backup, ignored);
    }
    return error;
}

std::string photoBackupPath(const std::string& path) {
    return path + ".bak";
}

}  // namespace tramor::platform
