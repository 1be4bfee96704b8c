#include "open_files.h"

#include "files/file_io.h"
#include "main_form.h"

namespace tramor {

namespace {

bool hasExtension(const std::string& path, std::initializer_list<const char*> extensions) {
    const std::string extension = files::extensionOf(path);
    for (const char* wanted : extensions) {
        if (files::sameExtension(wanted, extension) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool opensOnAPage(const std::string& path) {
    return hasExtension(path, {"trk", "gpx", "kml", "rte", "wpt"});
}

void openOnTheirPages(TfmMain& form, const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        if (hasExtension(path, {"trk", "gpx", "kml"})) {
            form.pgctlMain.setActivePage(form.sheetTrack);
            form.openTracksFrom(path);
        } else if (hasExtension(path, {"rte"})) {
            form.pgctlMain.setActivePage(form.sheetPlan);
            form.openPlansFrom(path);
        } else if (hasExtension(path, {"wpt"})) {
            form.pgctlMain.setActivePage(form.sheetPOI);
            form.openPoisFrom(path);
        } else {
            form.dialogs.messageBox(path +
                                        " is not a file the program opens: it opens tracks "
                                        "(.trk, .gpx, .kml), plans (.rte) and POIs (.wpt).",
                                    form.fmMain.caption(), form::MessageButtons::Ok);
        }
    }
}

}  // namespace tramor
