#pragma once

#include <pugixml.hpp>
#include <string>

#include "files/track_set.h"
#include "files/track_sink.h"

namespace tramor::files {

// Parses the KML document of a KMZ file (a zip archive): "doc.kml" when
// there is one, else the first ".kml" entry, as map programs take it.
// `name` becomes "<path>/<entry>" for the messages about the document. A
// file that is not a zip, has no KML entry or whose entry would unpack to
// more than an XML file may hold is Unusable; a damaged entry is Damaged.
ReadStatus parseKmzDocument(const std::string& path, pugi::xml_document& document,
                            std::string& name);

// Reads the lines of the KML inside a KMZ file as readTrackKml does.
ReadStatus readTrackKmz(const std::string& path, TrackSink& sink);

}  // namespace tramor::files
