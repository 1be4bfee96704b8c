#pragma once

#include <string>
#include <vector>

namespace tramor {

class TfmMain;

// Opens files dropped on the window, named on the command line or picked from
// the recent files, each on the page of its kind as that page's Open button
// would: tracks (every format of the table of track formats), plans (.rte)
// and POIs (.wpt). The page of
// the last one opened is shown; a file of another kind is refused with a message.
void openOnTheirPages(TfmMain& form, const std::vector<std::string>& paths);

// True for the files openOnTheirPages takes.
bool opensOnAPage(const std::string& path);

}  // namespace tramor
