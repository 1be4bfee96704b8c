/*
 * Reads plans or POIs from a KML or GPX file by parsing it once into a pugixml document and
 * handing that document to the KML or GPX reader, chosen by the file's extension. When parsing
 * fails, the failed status is returned together with PlanSet(room) or a default POI result.
 */
#include "files/xml_files.h"

#include "files/file_io.h"
#include "files/gpx.h"
#include "files/kml.h"
#include "files/xml_text.h"

namespace tramor::files {

bool isKmlPath(const std::string& path) {
    return hasExtension(path, "kml");
}

bool isGpxPath(const std::string& path) {
    return hasExtension(path, "gpx");
}

PlanRead readPlansFromXml(const std::string& path, int room) {
    pugi::xml_document document;
    const ReadStatus status = parseXmlFile(path, document);
    if (!status.ok()) {
        return {status, PlanSet(room)};
    }
    // Any path that does not end in "kml" is read as GPX, even one that ends in neither extension.
    return isKmlPath(path) ? readPlanKml(path, document, room) : readPlanGpx(path, document, room);
}

PoiRead readPoisFromXml(const std::string& path, int timeZoneHours,
                        std::chrono::sys_seconds readAt) {
    pugi::xml_document document;
    const ReadStatus status = parseXmlFile(path, document);
    if (!status.ok()) {
        return {status, {}};
    }
    return isKmlPath(path) ? readPoiKml(path, document, timeZoneHours, readAt)
                           : readPoiGpx(path, document, timeZoneHours, readAt);
}

}  // namespace tramor::files
