#pragma once

#include <string>

#include "files/track_set.h"
#include "files/track_sink.h"

namespace tramor::files {

// Reads the lines of the KML inside a KMZ file (a zip archive) as
// readTrackKml does: "doc.kml" when there is one, else the first ".kml"
// entry, as map programs take it, named "<path>/<entry>" in messages. A file
// that is not a zip, has no KML entry or whose entry would unpack to more
// than an XML file may hold is Unusable; a damaged entry is Damaged.
ReadStatus readTrackKmz(const std::string& path, TrackSink& sink);

}  // namespace tramor::files
