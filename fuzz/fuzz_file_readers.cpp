// Any bytes as a track file, a KML file (tracks and plans) and a GPX file.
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
        tramor::files::readTrackKml("fuzz.kml", document);
        tramor::files::readPlanKml("fuzz.kml", document, 50);
        tramor::files::readTrackGpx("fuzz.gpx", document, 8);
    }
    return 0;
}
