#pragma once

#include <string>
#include <vector>

namespace tramor::cli {

// `tramor stats FILE... [--json] [--max-hr BPM] [--tz HOURS]`: the arguments
// after "stats"; returns the exit status.
int runStats(const std::vector<std::string>& args, int systemTimeZoneHours);

}  // namespace tramor::cli
