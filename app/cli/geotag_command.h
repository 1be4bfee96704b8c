#pragma once

#include <string>
#include <vector>

namespace tramor::cli {

// Runs `tramor geotag ...` with the arguments after "geotag"; times of .trk
// files and of cameras default to `systemTimeZoneHours`. The exit status:
// 0 done, 1 a photo or track file could not be read or written, 2 a wrong call.
int runGeotag(const std::vector<std::string>& args, int systemTimeZoneHours);

}  // namespace tramor::cli
