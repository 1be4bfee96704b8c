// Any bytes as a track file, and as KML and GPX files of tracks, plans and POIs.
#include <chrono>
#include <cstdint>
#include <string_view>

#include "files/gpx.h"
#include "files/kml.h"
#include "files/native_files.h"
#include "files/xml_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    tramor::files::parseTrackFile("fuzz.trk", content);
    pugi::xml_document document;
    if (tramor::files::parseXml("fuzz.xml", content, document).ok()) {
        const std::chrono::sys_seconds readAt{};
        tramor::files::readTrackKml("fuzz.kml", document, 8);
        tramor::files::readPlanKml("fuzz.kml", document, 50);
        tramor::files::readPoiKml("fuzz.kml", document, 8, readAt);
        tramor::files::readTrackGpx("fuzz.gpx", document, 8);
        tramor::files::readPlanGpx("fuzz.gpx", document, 50);
        tramor::files::readPoiGpx("fuzz.gpx", document, 8, readAt);
    }
    return 0;
}
