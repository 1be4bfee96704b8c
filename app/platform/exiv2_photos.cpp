/*
 * Reads a photo's capture time and where its GPS position is kept, and writes or removes a
 * position in the photo itself or in an XMP sidecar beside it. A write is guarded at each step:
 * the file's device, inode, size and modification time must still match what read() recorded. The
 * new bytes are parsed again and compared with a snapshot of everything beside the GPS tags. Only
 * then is the file replaced atomically, keeping a .bak first if asked. Kinds other than JPEG, PNG
 * and WebP, and rewrites that would touch other metadata, go to the sidecar where the request
 * allows it.
 */
#include "platform/exiv2_photos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <exiv2/bmffimage.hpp>
#include <exiv2/exiv2.hpp>
#include <exiv2/webpimage.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "files/file_io.h"
#include "files/xml_time.h"
#include "form/ascii_case.h"
#include "geotag/exif_gps_ifd.h"
#include "geotag/image_data.h"

namespace tramor::platform {

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Photos larger than this are refused rather than read into memory.
constexpr std::size_t kMaxPhotoBytes = std::size_t{1} << 30;
constexpr std::size_t kMaxSidecarBytes = std::size_t{16} << 20;

// The extension without its dot, in upper case: "photo.jpg" gives "JPG". A name without an
// extension gives an empty string, because substr(1) is taken only when there is a dot.
std::string extensionUpper(const std::string& path) {
    const std::string extension = fs::path(path).extension().string();
    return form::asciiUpperCase(extension.empty() ? extension : extension.substr(1));
}

// Judged by extension alone, so a video under an extension not listed here is opened by exiv2 like
// a photo.
bool isVideo(const std::string& path) {
    static const std::set<std::string> kVideos = {"MP4",  "MOV", "M4V", "AVI",  "MKV",  "MTS",
                                                  "M2TS", "3GP", "WMV", "WEBM", "INSV", "LRV"};
    return kVideos.count(extensionUpper(path)) != 0;
}

// Only these three kinds are rewritten in place. For every other image type, sidecarOnlyReason
// gives a reason, which sends the position to a sidecar or refuses it.
bool writtenKind(int imageType) {
    return imageType == Exiv2::ImageType::jpeg || imageType == Exiv2::ImageType::png ||
           imageType == Exiv2::ImageType::webp;
}

// Why a kind of photo is not written into: raw files and TIFFs hold maker
// data at offsets, and HEIC items in boxes, that only their maker's
// software moves safely.
std::string sidecarOnlyReason(int imageType, const std::string& path) {
    if (writtenKind(imageType)) {
        return {};
    }
    // The extension names the kind in the message, so a .cr2 file gives "a CR2 file is never
    // written into". A file without an extension is called "raw or TIFF".
    const std::string kind = extensionUpper(path);
    return "a " + (kind.empty() ? std::string("raw or TIFF") : kind) +
           " file is never written into";
}

// ----- which file, as it stands

std::optional<geotag::PhotoStamp> stampOf(const std::string& path, std::string& error) {
    // The stamp is device, inode, size and modification time to the nanosecond. An edit or a
    // replacement by another file changes one of these, and stillAsRead then sees it.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        error = errno == ENOENT ? "no such photo"
                                : "cannot be read: " + std::string(std::strerror(errno));
        return std::nullopt;
    }
    if (!S_ISREG(status.st_mode)) {
        error = S_ISDIR(status.st_mode) ? "a folder, not a photo"
                                        : "not a regular file (a device, a pipe or a socket)";
        return std::nullopt;
    }
    // The time becomes nanoseconds since the epoch: 5 s and 7 ns gives 5000000007.
    return geotag::PhotoStamp{
        static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
        static_cast<std::int64_t>(status.st_size),
        static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

bool stillAsRead(const std::string& path, const geotag::PhotoStamp& expected) {
    std::string ignored;
    // Why the stamp fails does not matter here: a photo that is gone and a photo that changed both
    // count as no longer as read.
    const std::optional<geotag::PhotoStamp> now = stampOf(path, ignored);
    return now && *now == expected;
}

// ----- tags

std::optional<std::string> textOf(const Exiv2::ExifData& exif, const char* key) {
    // Nullopt only when the tag is absent. A tag that is present gives its text, even when that
    // text is empty.
    const auto found = exif.findKey(Exiv2::ExifKey(key));
    if (found == exif.end()) {
        return std::nullopt;
    }
    return found->toString();
}

// Degrees, minutes and seconds are there: some cameras write the tags empty.
bool holdsAngle(const Exiv2::ExifData& exif, const char* key) {
    const auto found = exif.findKey(Exiv2::ExifKey(key));
    // Three values means degrees, minutes and seconds. An empty or shorter tag counts as no
    // position.
    return found != exif.end() && found->count() == 3;
}

bool holdsPosition(const Exiv2::ExifData& exif) {
    return holdsAngle(exif, "Exif.GPSInfo.GPSLatitude") &&
           holdsAngle(exif, "Exif.GPSInfo.GPSLongitude");
}

// Only whether both properties are present is checked, not whether their values parse.
bool holdsXmpPosition(const Exiv2::XmpData& xmp) {
    return xmp.findKey(Exiv2::XmpKey("Xmp.exif.GPSLatitude")) != xmp.end() &&
           xmp.findKey(Exiv2::XmpKey("Xmp.exif.GPSLongitude")) != xmp.end();
}

geotag::PhotoTags tagsOf(Exiv2::Image& image, const std::string& path) {
    geotag::PhotoTags tags;
    const Exiv2::ExifData& exif = image.exifData();
    tags.dateTimeOriginal = textOf(exif, "Exif.Photo.DateTimeOriginal");
    tags.offsetTimeOriginal = textOf(exif, "Exif.Photo.OffsetTimeOriginal");
    tags.subSecTimeOriginal = textOf(exif, "Exif.Photo.SubSecTimeOriginal");
    // hasPosition starts from the photo alone; read() widens it once the sidecar has been looked
    // at.
    tags.positionInPhoto = holdsPosition(exif);
    tags.hasPosition = tags.positionInPhoto;
    tags.sidecarOnly = sidecarOnlyReason(image.imageType(), path);
    // A photo is left alone only when it has no Exif at all. Exif without DateTimeOriginal is not
    // marked left alone here.
    if (exif.empty() && !tags.dateTimeOriginal) {
        tags.leftAlone = "it holds no Exif metadata, so no capture time";
    }
    return tags;
}

// ----- sidecars

struct Sidecar {
    std::string path;
    bool exists = false;
    Exiv2::XmpData xmp;
    std::string error;
};

Sidecar readSidecar(const std::string& photo) {
    // The path comes from sidecarPath: an existing "photo.jpg.xmp", "photo.xmp" or "photo.XMP",
    // else "photo.xmp" as the place for a new one.
    Sidecar sidecar{sidecarPath(photo), false, {}, {}};
    const files::FileBytes bytes = files::readFileBytes(sidecar.path, kMaxSidecarBytes);
    sidecar.exists = bytes.exists;
    // A missing sidecar is not an error. exists stays false and xmp stays empty, so a write starts
    // from nothing.
    if (!bytes.exists) {
        return sidecar;
    }
    if (!bytes.error.empty()) {
        sidecar.error = bytes.error;
        return sidecar;
    }
    const std::string packet(bytes.bytes.begin(), bytes.bytes.end());
    // A sidecar that exists but cannot be decoded is reported. writeSidecar stops on this error,
    // so such a file is never overwritten.
    if (Exiv2::XmpParser::decode(sidecar.xmp, packet) != 0) {
        sidecar.error = "its sidecar " + sidecar.path + " is no XMP that can be read";
    }
    return sidecar;
}

// The group must be "exif" and the tag name must begin with "GPS". Xmp.exif.GPSLatitude matches;
// Xmp.exif.DateTimeOriginal does not, and neither does any property of the exifEX group.
bool isGpsProperty(const Exiv2::Xmpdatum& property) {
    return property.groupName() == "exif" && property.tagName().rfind("GPS", 0) == 0;
}

void eraseXmpPosition(Exiv2::XmpData& xmp) {
    for (auto it = xmp.begin(); it != xmp.end();) {
        // erase returns the element after the removed one, so the iterator moves on by hand only
        // when nothing was removed.
        it = isGpsProperty(*it) ? xmp.erase(it) : std::next(it);
    }
}

// "47,30.123456N": degrees and minutes, as XMP writes GPS coordinates.
std::string xmpCoordinate(double degrees, char positive, char negative) {
    // Degrees become whole degrees plus minutes rounded to millionths. For -47.5021 with 'N' and
    // 'S', whole is 47 and minutes is 30.126, giving "47,30.126000S".
    const double size = std::fabs(degrees);
    auto whole = static_cast<long>(size);
    double minutes = std::round((size - static_cast<double>(whole)) * 60 * 1e6) / 1e6;
    // The rounding can reach 60. For 12.99999999999, the minutes come to 59.9999999994, which
    // rounds to 60.000000; the carry makes "13,0.000000N".
    if (minutes >= 60) {
        ++whole;
        minutes -= 60;
    }
    char text[48];
    std::snprintf(text, sizeof text, "%ld,%.6f%c", whole, minutes,
                  degrees < 0 ? negative : positive);
    return text;
}

void setXmpPosition(Exiv2::XmpData& xmp, const geotag::GpsPosition& position) {
    // Each old GPS property was erased first, so only these remain for the new position.
    xmp["Xmp.exif.GPSVersionID"] = "2.3.0.0";
    xmp["Xmp.exif.GPSLatitude"] = xmpCoordinate(position.latitude, 'N', 'S');
    xmp["Xmp.exif.GPSLongitude"] = xmpCoordinate(position.longitude, 'E', 'W');
    if (position.altitude) {
        // A height below sea level is stored as its magnitude with ref "1": -12.345 m gives ref
        // "1" and "1235/100", because llround(1234.5) is 1235.
        xmp["Xmp.exif.GPSAltitudeRef"] = *position.altitude < 0 ? "1" : "0";
        xmp["Xmp.exif.GPSAltitude"] =
            std::to_string(std::llround(std::fabs(*position.altitude) * 100)) + "/100";
    }
    xmp["Xmp.exif.GPSTimeStamp"] = files::xmlDateTimeText(position.time);
    xmp["Xmp.exif.GPSMapDatum"] = "WGS-84";
}

using XmpProperties = std::vector<std::pair<std::string, std::string>>;

// Every non-GPS property as a key and its text, sorted. Two packets then compare equal whatever
// order exiv2 keeps their properties in.
XmpProperties propertiesBesideGps(const Exiv2::XmpData& xmp) {
    XmpProperties properties;
    for (const Exiv2::Xmpdatum& property : xmp) {
        if (!isGpsProperty(property)) {
            properties.emplace_back(property.key(), property.toString());
        }
    }
    std::sort(properties.begin(), properties.end());
    return properties;
}

std::string sidecarText(const Exiv2::XmpData& xmp, std::string& error) {
    std::string packet;
    // The packet is made without its wrapper and in compact form; the XML declaration is put in
    // front by hand.
    if (Exiv2::XmpParser::encode(
            packet, xmp,
            Exiv2::XmpParser::omitPacketWrapper | Exiv2::XmpParser::useCompactFormat) != 0) {
        error = "the sidecar cannot be made";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + packet;
}

// The written sidecar read back: its other properties as they were, and
// the position there or gone as asked.
std::string sidecarCheck(const std::string& text, const Exiv2::XmpData& before, bool withPosition) {
    Exiv2::XmpData after;
    // The exact text to be written is decoded again. This shows the file will read back, and
    // comparing its non-GPS properties with those before catches anything the encoder dropped or
    // altered.
    if (Exiv2::XmpParser::decode(after, text) != 0) {
        return "the sidecar made cannot be read back";
    }
    if (propertiesBesideGps(after) != propertiesBesideGps(before)) {
        return "writing would change the sidecar's other properties";
    }
    // With a position asked for, the packet must hold latitude and longitude; without one, it must
    // hold neither.
    if (holdsXmpPosition(after) != withPosition) {
        return "the sidecar made does not hold the position";
    }
    return {};
}

geotag::WriteResult writeSidecar(const std::string& photo,
                                 const std::optional<geotag::GpsPosition>& position) {
    // The steps run in order: read the sidecar, stop if it cannot be read, skip if there is
    // nothing to remove, swap the GPS properties, then delete the file, or encode, check and write
    // it atomically.
    Sidecar sidecar = readSidecar(photo);
    if (!sidecar.error.empty()) {
        return {sidecar.error};
    }
    // Removing a position from a sidecar that has none, or from a missing sidecar, touches no
    // file.
    if (!position && !holdsXmpPosition(sidecar.xmp)) {
        return {};
    }
    // The packet as read, kept for sidecarCheck to compare against.
    const Exiv2::XmpData before = sidecar.xmp;
    eraseXmpPosition(sidecar.xmp);
    if (position) {
        setXmpPosition(sidecar.xmp, *position);
    }
    // Reached only when removing, since setting a position always adds properties. The file is
    // deleted rather than left as an empty packet.
    if (sidecar.xmp.empty()) {
        // It held nothing but the position.
        std::error_code removal;
        fs::remove(sidecar.path, removal);
        return {removal ? "its sidecar " + sidecar.path + " cannot be removed: " + removal.message()
                        : std::string()};
    }
    std::string error;
    const std::string text = sidecarText(sidecar.xmp, error);
    if (error.empty()) {
        error = sidecarCheck(text, before, position.has_value());
    }
    if (error.empty()) {
        // The text reaches the disk only after it passed the read-back check.
        error = files::writeFileAtomically(sidecar.path, text);
    }
    return {error};
}

// ----- what the check compares

struct ExifEntry {
    // The key, the type id and the value bytes in little-endian order. The defaulted <=> supplies
    // the sort order and the equality that snapshots are compared by.
    std::string key;
    int type = 0;
    Bytes value;

    auto operator<=>(const ExifEntry&) const = default;
};

// Offsets that a rewrite sets anew; what they point to is compared instead.
bool isPointer(const std::string& key) {
    // These tags hold offsets to sub-IFDs or to the thumbnail, which change whenever the Exif
    // block is laid out again, so they are kept out of the snapshot.
    return key == "Exif.Image.ExifTag" || key == "Exif.Image.GPSTag" ||
           key == "Exif.Photo.InteroperabilityTag" || key == "Exif.Thumbnail.JPEGInterchangeFormat";
}

bool isMakerNote(const Exiv2::Exifdatum& tag) {
    // Maker-note tags are gathered apart so that a change there is reported as the maker notes,
    // with the camera make.
    return Exiv2::ExifTags::isMakerGroup(tag.groupName()) || tag.groupName() == "MakerNote" ||
           tag.key() == "Exif.Photo.MakerNote";
}

// What a photo holds beside its GPS tags.
struct Snapshot {
    // Sorted by key, then type, then value, after collection in snapshotOf.
    std::vector<ExifEntry> exif;
    std::vector<ExifEntry> makerNotes;
    std::string make;
    std::string xmp;
    Bytes iptc;
    Bytes icc;
    std::string comment;
    std::vector<Bytes> previews;
    // Nullopt when geotag::bytesBesideExif cannot single out the Exif block; changeBesideGps then
    // counts the image data as changed.
    std::optional<Bytes> besideExif;
    // Left unsorted here; refusal sorts a copy before comparing it with the expected tags.
    std::vector<ExifEntry> gps;
    // The type and tags of the parsed bytes, so the write step checks the kind and capture time of
    // the file it actually read.
    int imageType = 0;
    geotag::PhotoTags tags;  // what geotagging reads of it
};

Bytes bytesOf(const Exiv2::DataBuf& buffer) {
    return Bytes(buffer.pData_, buffer.pData_ + buffer.size_);
}

// Values are copied in little-endian order whatever the file's byte order, the same layout
// expectedEntry builds. The copy is skipped for a zero-size tag.
ExifEntry entryOf(const Exiv2::Exifdatum& tag) {
    Bytes value(static_cast<std::size_t>(tag.size()));
    if (!value.empty()) {
        tag.copy(value.data(), Exiv2::littleEndian);
    }
    return {tag.key(), static_cast<int>(tag.typeId()), std::move(value)};
}

Snapshot snapshotOf(const Bytes& file, const std::string& path) {
    // Parsed from memory, so the snapshot describes exactly the bytes being compared, not whatever
    // is on disk by then.
    auto image = Exiv2::ImageFactory::open(file.data(), static_cast<long>(file.size()));
    image->readMetadata();
    Snapshot snapshot;
    snapshot.imageType = image->imageType();
    snapshot.tags = tagsOf(*image, path);
    // Each tag lands in one list at most: GPS, maker notes or other Exif. Pointer tags land in
    // none.
    for (const Exiv2::Exifdatum& tag : image->exifData()) {
        if (tag.groupName() == "GPSInfo") {
            snapshot.gps.push_back(entryOf(tag));
        } else if (isMakerNote(tag)) {
            snapshot.makerNotes.push_back(entryOf(tag));
        } else if (!isPointer(tag.key())) {
            snapshot.exif.push_back(entryOf(tag));
        }
    }
    std::sort(snapshot.exif.begin(), snapshot.exif.end());
    std::sort(snapshot.makerNotes.begin(), snapshot.makerNotes.end());
    snapshot.make = textOf(image->exifData(), "Exif.Image.Make").value_or("");
    snapshot.xmp = image->xmpPacket();
    snapshot.iptc = bytesOf(Exiv2::IptcParser::encode(image->iptcData()));
    snapshot.icc = bytesOf(*image->iccProfile());
    snapshot.comment = image->comment();
    const Exiv2::PreviewManager previews(*image);
    // The image bytes of each preview are copied, so a thumbnail changed by the rewrite is caught.
    for (const Exiv2::PreviewProperties& preview : previews.getPreviewProperties()) {
        snapshot.previews.push_back(bytesOf(previews.getPreviewImage(preview).copy()));
    }
    snapshot.besideExif = geotag::bytesBesideExif(file);
    return snapshot;
}

std::string trimmed(std::string text) {
    // find_last_not_of gives npos for an empty or all-blank text; npos + 1 wraps to 0, so
    // everything is erased.
    text.erase(text.find_last_not_of(" \t") + 1);
    return text;
}

std::string firstChangedKey(const std::vector<ExifEntry>& before,
                            const std::vector<ExifEntry>& after) {
    // The lists are sorted, so the first mismatch names the first differing key. When one list is
    // the start of the other, the first extra entry of the longer list is named.
    const auto differ = std::mismatch(before.begin(), before.end(), after.begin(), after.end());
    return differ.first != before.end() ? differ.first->key : differ.second->key;
}

// What writing changed beside the GPS tags, as "its maker notes (Olympus)";
// empty when nothing.
std::string changeBesideGps(const Snapshot& before, const Snapshot& after) {
    // Only the first change found is named, checked in this order: maker notes, other Exif, then
    // the parts below as listed.
    if (before.makerNotes != after.makerNotes) {
        const std::string make = trimmed(before.make);
        return "its maker notes" + (make.empty() ? std::string() : " (" + make + ")");
    }
    if (before.exif != after.exif) {
        return "its Exif tag " + firstChangedKey(before.exif, after.exif);
    }
    const std::pair<bool, const char*> parts[] = {
        {before.xmp != after.xmp, "its XMP"},
        {before.iptc != after.iptc, "its IPTC data"},
        {before.icc != after.icc, "its colour profile"},
        {before.comment != after.comment, "its comment"},
        {before.previews != after.previews, "its thumbnail or previews"},
        {!before.besideExif || before.besideExif != after.besideExif, "its image data"},
    };
    for (const auto& [changed, what] : parts) {
        if (changed) {
            return what;
        }
    }
    return {};
}

// ----- the new photo

std::string exiv2ValueText(const geotag::TiffField& field) {
    // The field's bytes become text that ends at its NUL, because exiv2's Value::read takes plain
    // text.
    if (field.type == geotag::TiffType::Ascii) {
        std::string text(field.values.begin(), field.values.end());
        text.erase(text.find('\0'));
        return text;
    }
    std::string text;
    // Rationals come as numerator and denominator pairs: {47,1,30,1,756,100} gives "47/1 30/1
    // 756/100". Other types give their numbers separated by spaces.
    const std::size_t step = field.type == geotag::TiffType::Rational ? 2 : 1;
    for (std::size_t i = 0; i < field.values.size(); i += step) {
        text += (text.empty() ? "" : " ") + std::to_string(field.values[i]);
        if (step == 2) {
            text += "/" + std::to_string(field.values[i + 1]);
        }
    }
    return text;
}

// The photo rewritten by libexiv2, for PNG and for JPEG and WebP without an Exif block.
Bytes rewrittenByExiv2(const Bytes& file, const std::vector<geotag::TiffField>& fields) {
    // Reached only when the in-place edit found no Exif block. The GPS group and its pointer tag
    // are dropped and rebuilt from `fields`, and exiv2 lays out a new block.
    auto image = Exiv2::ImageFactory::open(file.data(), static_cast<long>(file.size()));
    image->readMetadata();
    // The XMP packet is written back as it was, not serialised anew.
    image->writeXmpFromPacket(true);
    Exiv2::ExifData& exif = image->exifData();
    for (auto it = exif.begin(); it != exif.end();) {
        it = it->groupName() == "GPSInfo" || it->key() == "Exif.Image.GPSTag" ? exif.erase(it)
                                                                              : std::next(it);
    }
    for (const geotag::TiffField& field : fields) {
        // TiffType values are cast straight to exiv2 type ids, so this relies on the two sets of
        // numbers matching.
        auto value = Exiv2::Value::create(static_cast<Exiv2::TypeId>(field.type));
        value->read(exiv2ValueText(field));
        exif.add(Exiv2::ExifKey(field.tag, "GPSInfo"), value.get());
    }
    // The new file is written into the memory io, which is then opened and read from the start to
    // return it whole.
    image->writeMetadata();
    Exiv2::BasicIo& io = image->io();
    io.open();
    io.seek(0, Exiv2::BasicIo::beg);
    return bytesOf(io.read(static_cast<long>(io.size())));
}

// The photo with `fields` as its GPS block, or why it cannot be made.
Bytes withGpsFields(const Bytes& file, const std::vector<geotag::TiffField>& fields,
                    std::string& error) {
    // The in-place edit is tried first, and its bytes come back with any error it gave. exiv2
    // rewrites the file only when there was no Exif block to edit.
    geotag::ExifEdit edit = geotag::withGpsFieldsInPlace(file, fields);
    if (!edit.noExifBlock) {
        error = edit.error;
        return std::move(edit.bytes);
    }
    return rewrittenByExiv2(file, fields);
}

// The entry the snapshot should read back for a field: four little-endian bytes per number for
// rationals, one byte per number otherwise. A numerator of 47 gives 2F 00 00 00.
ExifEntry expectedEntry(const geotag::TiffField& field) {
    const std::string key = Exiv2::ExifKey(field.tag, "GPSInfo").key();
    Bytes value;
    for (std::uint32_t number : field.values) {
        const std::size_t size = field.type == geotag::TiffType::Rational ? 4 : 1;
        for (std::size_t i = 0; i < size; ++i) {
            value.push_back(static_cast<std::uint8_t>(number >> (8 * i)));
        }
    }
    return {key, static_cast<int>(field.type), std::move(value)};
}

// Why the new photo is refused; empty when only its GPS tags changed, to
// those asked for.
std::string refusal(const Snapshot& before, const Bytes& written, const std::string& path,
                    const std::vector<geotag::TiffField>& fields) {
    // The written bytes are parsed from scratch, so a wrong rewrite by either path is caught
    // before anything reaches the disk.
    const Snapshot after = snapshotOf(written, path);
    if (std::string changed = changeBesideGps(before, after); !changed.empty()) {
        return "writing would change " + changed;
    }
    std::vector<ExifEntry> expected;
    for (const geotag::TiffField& field : fields) {
        expected.push_back(expectedEntry(field));
    }
    std::vector<ExifEntry> gps = after.gps;
    // Both lists are sorted, because the written GPS block need not keep the order of `fields`.
    std::sort(expected.begin(), expected.end());
    std::sort(gps.begin(), gps.end());
    return gps == expected ? std::string() : "the GPS tags read back are not those written";
}

// Keeps the photo as it is beside it: a second name for the same file where
// the file system has them (the replacement is a new file, so the backup
// stays the original with its permissions and times), else a copy with the
// photo's permissions. Whether a backup was made; `error` set on failure.
bool keepBackup(const std::string& path, const Bytes& original, std::string& error) {
    // An existing backup is never overwritten, so the oldest original is kept, and false means no
    // new backup was made.
    const std::string backup = photoBackupPath(path);
    std::error_code ignored;
    if (fs::exists(backup, ignored)) {
        return false;
    }
    // A hard link costs no copy. It fails across file systems or where links are not supported,
    // and then the bytes already read are written out.
    if (::linkat(AT_FDCWD, path.c_str(), AT_FDCWD, backup.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return true;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(original.data()), original.size());
    error = files::writeFileAtomically(backup, bytes);
    struct stat status {};
    // Permission bits, setuid, setgid and sticky included, are copied. A failed stat or chmod does
    // not fail the backup.
    if (error.empty() && ::stat(path.c_str(), &status) == 0) {
        ::chmod(backup.c_str(), status.st_mode & 07777);
    }
    return error.empty();
}

geotag::WriteResult replacePhoto(const std::string& path, const Bytes& original,
                                 const Bytes& written, const geotag::WriteRequest& request) {
    // Checked again just before writing, since the file may have changed while it was read and the
    // new bytes were checked. The result is the same one given when the photo is found missing or
    // changed elsewhere.
    if (!stillAsRead(path, request.expected)) {
        return {{}, true};
    }
    std::string error;
    // Only a backup made by this call is removed if the write fails; one that already existed
    // stays.
    const bool newBackup = request.keepBackup && keepBackup(path, original, error);
    if (!error.empty()) {
        return {"the backup cannot be made: " + error};
    }
    const std::string_view bytes(reinterpret_cast<const char*>(written.data()), written.size());
    error = files::writeFileAtomically(path, bytes);
    if (!error.empty() && newBackup) {
        std::error_code ignored;
        fs::remove(photoBackupPath(path), ignored);
    }
    return {error};
}

geotag::WriteResult intoSidecarInstead(const std::string& path, const geotag::WriteRequest& request,
                                       const std::string& why) {
    // intoSidecar is set only when the sidecar write succeeded, and sidecarWhy keeps why the photo
    // itself was not written.
    geotag::WriteResult result = writeSidecar(path, request.position);
    result.intoSidecar = result.error.empty();
    result.sidecarWhy = why;
    return result;
}

// The photo's capture time and position are as they were when it was read.
bool sameAsRead(const geotag::PhotoTags& now, const geotag::PhotoTags& expected) {
    // The sidecar and sidecarOnly are left out, so only the photo's own capture time and whether
    // it holds a position must match.
    return now.dateTimeOriginal == expected.dateTimeOriginal &&
           now.offsetTimeOriginal == expected.offsetTimeOriginal &&
           now.subSecTimeOriginal == expected.subSecTimeOriginal &&
           now.positionInPhoto == expected.positionInPhoto;
}

geotag::WriteResult writeIntoPhoto(const std::string& path, const geotag::WriteRequest& request) {
    const std::string& neverInto = request.expectedTags.sidecarOnly;
    // Only the stamp guards a sidecar-only kind here, since nothing of the photo is read.
    if (request.position && !neverInto.empty()) {
        // A raw file of tens of megabytes is not read for nothing.
        if (!stillAsRead(path, request.expected)) {
            return {{}, true};
        }
        return request.destination == geotag::Destination::PhotoOrSidecar
                   ? intoSidecarInstead(path, request, neverInto)
                   : geotag::WriteResult{neverInto};
    }
    // The whole photo is read into memory, up to kMaxPhotoBytes.
    const files::FileBytes original = files::readFileBytes(path, kMaxPhotoBytes);
    if (!original.exists) {
        return {{}, true};
    }
    if (!original.error.empty()) {
        return {original.error};
    }
    const Snapshot before = snapshotOf(original.bytes, path);
    // Both the file's stamp and what geotagging saw must still match, so a photo retagged by
    // another program since it was read is not overwritten.
    if (!stillAsRead(path, request.expected) || !sameAsRead(before.tags, request.expectedTags)) {
        return {{}, true};
    }
    // Removing a position the photo does not hold leaves the file untouched.
    if (!request.position && !before.tags.positionInPhoto) {
        return {};
    }
    // Empty fields mean removal: the GPS block is built with nothing in it.
    const std::vector<geotag::TiffField> fields =
        request.position ? geotag::gpsFields(*request.position) : std::vector<geotag::TiffField>{};
    // why keeps the first reason to stop: first the kind, then building the bytes, then the check.
    // Each step runs only while it is still empty.
    std::string why = sidecarOnlyReason(before.imageType, path);
    Bytes written;
    if (why.empty()) {
        written = withGpsFields(original.bytes, fields, why);
    }
    if (why.empty()) {
        why = refusal(before, written, path, fields);
    }
    if (why.empty()) {
        // Identical bytes are not written back, so the file keeps its inode and times.
        return written == original.bytes ? geotag::WriteResult{}
                                         : replacePhoto(path, original.bytes, written, request);
    }
    // Removal does not fall back to a sidecar; the photo keeps its GPS tags and the reason is
    // returned.
    if (!request.position) {
        return {"its own GPS tags stay: " + why};
    }
    if (request.destination == geotag::Destination::PhotoOrSidecar) {
        return intoSidecarInstead(path, request, why);
    }
    return {why};
}

geotag::WriteResult writeOrRemove(const std::string& path, const geotag::WriteRequest& request) {
    // A sidecar-only request never opens the photo.
    if (request.destination == geotag::Destination::Sidecar) {
        geotag::WriteResult result = writeSidecar(path, request.position);
        result.intoSidecar = result.error.empty();
        return result;
    }
    if (!request.position) {
        // A position taken off goes from the sidecar too.
        if (geotag::WriteResult result = writeSidecar(path, std::nullopt); !result.error.empty()) {
            return result;
        }
    }
    return writeIntoPhoto(path, request);
}

// Removes what killed runs left in the folder: temporary files of photos,
// of their sidecars and of their backups, which may not be there yet.
void tidyFolder(const std::string& folder) {
    // A name is accepted when it ends in .xmp or .bak, whose file may be missing, or when a file
    // of that name exists in the folder.
    files::removeLeftoverTemporaries(folder, [&folder](const std::string& name) {
        std::error_code ignored;
        return name.ends_with(".xmp") || name.ends_with(".bak") ||
               fs::exists(fs::path(folder) / name, ignored);
    });
}

}  // namespace

Exiv2Photos::Exiv2Photos() {
    // Failures come back as values; exiv2's own warnings would only repeat them.
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    // HEIC, AVIF and CR3 photos: their capture times are read.
    Exiv2::enableBMFF(true);
    // The XMP toolkit is set up before any packet is decoded or encoded.
    Exiv2::XmpParser::initialize();
}

geotag::PhotoRead Exiv2Photos::read(const std::string& path) {
    geotag::PhotoRead read;
    const std::string folder = fs::path(path).parent_path().string();
    // Each folder is tidied once per object, since insert().second is false for a folder already
    // seen. A bare file name has an empty parent, which is tidied as ".".
    if (tidiedFolders_.insert(folder).second) {
        tidyFolder(folder.empty() ? "." : folder);
    }
    const std::optional<geotag::PhotoStamp> stamp = stampOf(path, read.error);
    if (!stamp) {
        return read;
    }
    read.stamp = *stamp;
    // A video gets its stamp but is never opened by exiv2.
    if (isVideo(path)) {
        read.tags.leftAlone = "a video: only photos are placed";
        return read;
    }
    try {
        // Opened from its path rather than read into memory, so a large raw file is not loaded
        // whole just to read its tags.
        auto image = Exiv2::ImageFactory::open(path, false);
        image->readMetadata();
        read.tags = tagsOf(*image, path);
    } catch (const Exiv2::AnyError& error) {
        read.error = std::string("cannot be read: ") + error.what();
        return read;
    }
    const Sidecar sidecar = readSidecar(path);
    // A sidecar that cannot be read counts as holding no position rather than failing the read.
    read.tags.positionInSidecar = sidecar.error.empty() && holdsXmpPosition(sidecar.xmp);
    read.tags.hasPosition = read.tags.hasPosition || read.tags.positionInSidecar;
    return read;
}

geotag::WriteResult Exiv2Photos::write(const std::string& path,
                                       const geotag::WriteRequest& request) {
    // An exiv2 exception anywhere in the write becomes an error result rather than leaving this
    // method.
    try {
        return writeOrRemove(path, request);
    } catch (const Exiv2::AnyError& error) {
        return {std::string("the photo cannot be read as it should: ") + error.what()};
    }
}

std::string photoBackupPath(const std::string& path) {
    // "IMG_1.JPG" gives "IMG_1.JPG.bak".
    return path + ".bak";
}

std::string sidecarPath(const std::string& path) {
    std::error_code ignored;
    const fs::path photo(path);
    // The first of "a.jpg.xmp", "a.xmp" and "a.XMP" that exists wins; when none does, "a.xmp" is
    // where a new one is made.
    for (const fs::path& candidate :
         {fs::path(path + ".xmp"), fs::path(photo).replace_extension(".xmp"),
          fs::path(photo).replace_extension(".XMP")}) {
        if (fs::exists(candidate, ignored)) {
            return candidate.string();
        }
    }
    return fs::path(photo).replace_extension(".xmp").string();
}

}  // namespace tramor::platform
