/*
 * Reads a track from a KMZ file by choosing one KML entry in the zip archive, unpacking it into
 * memory and passing the parsed XML to readTrackKml. parseKmzDocument opens the already checked
 * file through libzip, documentEntry picks the entry, readEntry unpacks it under a size limit and
 * parseXml builds the document. Each step returns a ReadStatus, and the first one that is not ok
 * ends the read. The name used in messages starts as the path and becomes "<path>/<entry>" once an
 * entry is chosen.
 */
#include "files/kmz.h"

#include <unistd.h>
#include <zip.h>

#include <memory>
#include <string_view>

#include "files/file_io.h"
#include "files/kml.h"
#include "files/xml_text.h"
#include "form/ascii_case.h"

namespace tramor::files {

namespace {

struct ZipClose {
    // zip_discard frees the archive without writing anything back, which fits an archive opened
    // read-only.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileClose {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using Archive = std::unique_ptr<zip_t, ZipClose>;
using Entry = std::unique_ptr<zip_file_t, ZipFileClose>;

bool isKmlEntry(std::string_view name) {
    // The length test means a name of four characters or fewer is never taken as a KML entry.
    return name.size() > 4 && hasExtension(name, "kml");
}

// The index of the document entry; -1 when the archive holds no KML.
zip_int64_t documentEntry(zip_t* archive) {
    zip_int64_t first = -1;
    const zip_int64_t entries = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < entries; ++i) {
        const char* entry = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
        if (entry == nullptr || !isKmlEntry(entry)) {
            continue;
        }
        // The comparison is on the whole entry name, so "DOC.KML" wins at once while
        // "files/doc.kml" only counts as a candidate first KML. For entries "a.kml", "Doc.kml",
        // index 1 is returned.
        if (form::sameIgnoringCase(entry, "doc.kml")) {
            return i;
        }
        if (first < 0) {
            first = i;
        }
    }
    return first;
}

ReadStatus readEntry(zip_t* archive, zip_int64_t index, const std::string& name,
                     std::string& content) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The stated size is needed both for the limit check and to size the buffer, so an entry whose
    // size libzip cannot give is Damaged.
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
        (stat.valid & ZIP_STAT_SIZE) == 0) {
        return {ReadStatus::Kind::Damaged, name + " cannot be read: " + zip_strerror(archive)};
    }
    // Checked before anything is unpacked; the MiB figures in the message are rounded down by the
    // shift.
    if (stat.size > kMaxXmlFileBytes) {
        return {ReadStatus::Kind::Unusable,
                name + " would unpack to " + std::to_string(stat.size >> 20) +
                    " MiB, more than the " + std::to_string(kMaxXmlFileBytes >> 20) +
                    " MiB a KML file is read up to."};
    }
    const Entry file(zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0));
    if (!file) {
        return {ReadStatus::Kind::Damaged, name + " cannot be read: " + zip_strerror(archive)};
    }
    content.resize(static_cast<std::size_t>(stat.size));
    // The size the archive states is checked as the entry unpacks: no more is taken.
    const zip_int64_t read = zip_fread(file.get(), content.data(), content.size());
    // A short read, such as 900 bytes of 1000 stated, is Damaged as well as a read error.
    if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size) {
        return {ReadStatus::Kind::Damaged,
                name + " is damaged: " + zip_file_strerror(file.get()) + "."};
    }
    return {};
}

ReadStatus parseKmzDocument(const std::string& path, pugi::xml_document& document,
                            std::string& name) {
    // Until an entry is chosen, failures are reported under the file's path.
    name = path;
    const ReadableFile readable(path);
    if (!readable.exists) {
        return {ReadStatus::Kind::Missing, path + " does not exist."};
    }
    if (!readable.ok()) {
        return {ReadStatus::Kind::Unusable, readable.error};
    }
    // The archive is read from the file just checked, whatever the name points to now.
    const int fd = ::dup(readable.fd);
    int error = 0;
    // The descriptor is duplicated because libzip owns the descriptor it is given once zip_fdopen
    // succeeds. Failure leaves the duplicate open, so it is closed below. ZIP_CHECKCONS asks
    // libzip for extra consistency checks on the archive.
    const Archive archive(fd < 0 ? nullptr : zip_fdopen(fd, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!archive) {
        if (fd >= 0) {
            ::close(fd);
        }
        return {ReadStatus::Kind::Unusable,
                path + " is not a KMZ file: it is not a zip archive that can be read."};
    }
    const zip_int64_t index = documentEntry(archive.get());
    if (index < 0) {
        return {ReadStatus::Kind::Unusable, path + " is a zip archive without a KML document."};
    }
    // From here on, messages name the entry inside the archive.
    name = path + "/" + zip_get_name(archive.get(), static_cast<zip_uint64_t>(index), 0);
    std::string content;
    if (ReadStatus status = readEntry(archive.get(), index, name, content); !status.ok()) {
        return status;
    }
    return parseXml(name, content, document);
}

}  // namespace

ReadStatus readTrackKmz(const std::string& path, TrackSink& sink) {
    pugi::xml_document document;
    std::string name;
    const ReadStatus status = parseKmzDocument(path, document, name);
    // The composite "<path>/<entry>" name is passed on so KML messages point into the archive.
    return status.ok() ? readTrackKml(name, document, sink) : status;
}

}  // namespace tramor::files
