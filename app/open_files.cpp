/*
 * Sends each path to the page that opens its kind. Plans (.rte), POIs (.wpt) and track formats are
 * tested in that order. opensOnAPage applies the same three tests, so it is true exactly for the
 * paths that openOnTheirPages opens.
 */
#include "open_files.h"

#include "files/file_io.h"
#include "files/track_formats.h"
#include "main_form.h"

namespace tramor {

bool opensOnAPage(const std::string& path) {
    return files::hasExtension(path, "rte") || files::hasExtension(path, "wpt") ||
           files::trackFormatToRead(path) != nullptr;
}

void openOnTheirPages(TfmMain& form, const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        // A path matching more than one test goes to the first match, so a .rte file is always
        // opened as plans.
        if (files::hasExtension(path, "rte")) {
            form.pgctlMain.setActivePage(form.sheetPlan);
            form.openPlansFrom(path);
        } else if (files::hasExtension(path, "wpt")) {
            form.pgctlMain.setActivePage(form.sheetPOI);
            form.openPoisFrom(path);
        } else if (files::trackFormatToRead(path) != nullptr) {
            form.pgctlMain.setActivePage(form.sheetTrack);
            form.openTracksFrom(path);
        } else {
            // A refused path gets a message box, and the loop goes on with the rest of the paths.
            form.dialogs.messageBox(path + " is not a file the program opens: it opens tracks (" +
                                        files::trackFormatsListed(files::Formats::Read) +
                                        "), plans (.rte) and POIs (.wpt).",
                                    form.fmMain.caption(), form::MessageButtons::Ok);
        }
    }
}

}  // namespace tramor
