#pragma once

#include <string>
#include <vector>

#include "files/track_formats.h"

namespace tramor::files {

struct TrackConversion {
    std::string error;                 // why nothing was written; empty on success
    std::vector<std::string> notices;  // what the output left out or the input lost
    int tracks = 0;
    long long points = 0;
};

// Converts the tracks of `in` into `out`, in the formats of the table of
// track formats, with the readers and writers the window uses. Every format
// but the device's own is written as the input streams by, with no limit on
// tracks or points and in memory that does not grow with the file; a .trk file
// keeps what its 64 records and 32769 rows hold and tells what it left out.
// The output is written through a temporary file: on failure nothing is
// written under its name. Times of .trk files are shown `timeZoneHours`
// ahead of UTC; `pushpinHost` serves the KML pushpin.
TrackConversion convertTracks(const std::string& in, const std::string& out, int timeZoneHours,
                              const std::string& pushpinHost);

}  // namespace tramor::files
