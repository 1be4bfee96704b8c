// Any bytes as a track file, as KML and GPX files of tracks, plans and POIs,
// and as a TCX file.
#include <chrono>
#include <cstdint>
#include <string_view>

#include "files/gpx.h"
#include "files/kml.h"
#include "files/native_files.h"
#include "files/tcx.h"
#include "files/xml_text.h"

// Feeds the same bytes to each text reader in turn and ignores their results, so only a crash
// inside a reader counts as a finding.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    tramor::files::parseTrackFile("fuzz.trk", content);
    tramor::files::TrackSet tracks;
    // Each reader gets its own TrackSet and sink, so tracks from one reader never mix with
    // another's.
    tramor::files::TrackSetSink sink(tracks, 8);
    tramor::files::readTrackGpxText("fuzz.gpx", content, sink);
    tramor::files::TrackSet tcxTracks;
    tramor::files::TrackSetSink tcxSink(tcxTracks, 8);
    tramor::files::readTrackTcxText("fuzz.tcx", content, tcxSink);
    pugi::xml_document document;
    // The plan and POI readers and the KML track reader take a parsed document, so they run only
    // when the bytes parse as XML.
    if (tramor::files::parseXml("fuzz.xml", content, document).ok()) {
        // A default time point serves as the read time for the POI readers.
        const std::chrono::sys_seconds readAt{};
        tramor::files::TrackSet kmlTracks;
        tramor::files::TrackSetSink kmlSink(kmlTracks, 8);
        tramor::files::readTrackKml("fuzz.kml", document, kmlSink);
        tramor::files::readPlanKml("fuzz.kml", document, 50);
        tramor::files::readPoiKml("fuzz.kml", document, 8, readAt);
        tramor::files::readPlanGpx("fuzz.gpx", document, 50);
        tramor::files::readPoiGpx("fuzz.gpx", document, 8, readAt);
    }
    return 0;
}
