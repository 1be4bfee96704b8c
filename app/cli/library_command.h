#pragma once

#include <string>
#include <vector>

namespace tramor::cli {

// Runs `tramor library VERB ...` with the arguments after "library"; the
// exit status: 0 done, 1 failed, 2 a wrong call.
int libraryCommand(const std::vector<std::string>& arguments);

}  // namespace tramor::cli
