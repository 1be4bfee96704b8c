/*
 * Drives the main form without a window, so that a command can open and save tracks, plans and
 * POIs through the same buttons the window has. A caller queues a path in the session's dialogs
 * (openNames or saveNames) and then clicks the button. The form asks the dialogs for a file name
 * and gets the queued path back. The first message box the form raises is kept as the command's
 * error, and saveFile reads it after the click to choose the exit status.
 */
#include "cli/headless_form.h"

#include <iostream>

#include "cli/cli_text.h"
#include "device_dir.h"
#include "files/file_io.h"
#include "files/track_formats.h"
#include "language/language_file.h"

namespace tramor::cli {

namespace {

// ".a, .b, .c"
std::string listed(const std::vector<std::string>& extensions) {
    // The first extension gets "." and each later one ", .", so {"rte", "kml", "gpx"} gives ".rte,
    // .kml, .gpx"; an empty list gives "".
    std::string text;
    for (const std::string& extension : extensions) {
        text += (text.empty() ? "." : ", .") + extension;
    }
    return text;
}

// An empty list matches no path.
bool hasOneOf(const std::string& path, const std::vector<std::string>& extensions) {
    for (const std::string& extension : extensions) {
        if (files::hasExtension(path, extension)) {
            return true;
        }
    }
    return false;
}

}  // namespace

void refuseOtherKinds(Kind kind, const std::string& in, const std::string& out) {
    // Tracks are checked against the track format table: a read path needs a reader, and a written
    // path needs a writer or must be a native track path.
    if (kind == Kind::Tracks) {
        if (!in.empty() && files::trackFormatToRead(in) == nullptr) {
            throw WrongCall{files::notATrackFile(in)};
        }
        if (!out.empty() && files::trackFormatToWrite(out) == nullptr &&
            !files::isNativeTrackPath(out)) {
            throw WrongCall{files::noTrackWriterFor(out)};
        }
        return;
    }
    // Plans take .rte and POIs take .wpt, and both take .kml and .gpx, so a .kml or .gpx path
    // passes for either kind.
    const char* name = kind == Kind::Plans ? "plans" : "POIs";
    const std::vector<std::string> extensions = {kind == Kind::Plans ? "rte" : "wpt", "kml", "gpx"};
    if (!in.empty() && !hasOneOf(in, extensions)) {
        throw WrongCall{in + " is not a file of " + name + ": they are read from " +
                        listed(extensions) + " files."};
    }
    if (!out.empty() && !hasOneOf(out, extensions)) {
        throw WrongCall{"cannot write " + std::string(name) + " to " + out +
                        ": they are written to " + listed(extensions) + " files."};
    }
}

form::MessageAnswer CommandLineDialogs::messageBox(const std::string& text, const std::string&,
                                                   form::MessageButtons) {
    // A box with an empty text (a language line left blank) still fails the command.
    if (message.empty()) {
        message = text.empty() ? std::string("the command failed") : text;
    }
    return form::MessageAnswer::Ok;
}

void CommandLineDialogs::notice(const std::string& text, const std::string&) {
    std::cerr << "tramor: warning: " << oneLine(text) << "\n";
}

// Paths are handed out in the order they were queued; an empty queue gives no name.
std::optional<std::string> CommandLineDialogs::take(std::deque<std::string>& names) {
    if (names.empty()) {
        return std::nullopt;
    }
    std::string name = names.front();
    names.pop_front();
    return name;
}

records::GlyphBitmap FontsOnDemand::renderGlyph(char16_t c) {
    // The renderer is built on the first glyph, so a conversion that renders no glyph never
    // constructs it.
    if (!renderer_) {
        renderer_ = std::make_unique<platform::FreeTypeGlyphRenderer>();
    }
    return renderer_->renderGlyph(c);
}

// Members are built in declaration order and fm is declared last, so every member passed to fm
// already exists when fm is built.
Session::Session(int timeZoneHours)
    : volumes(common::deviceDirectory()),
      serialPorts(common::deviceDirectory()),
      fm({dialogs, clock, pump, glyphs, modules, volumes, port, serialPorts}) {
    fm.process.startDirectory = platform::programDirectory();
    const auto lines =
        language::readLanguageFile(fm.process.startDirectory + "/language/English.man");
    // When the language file cannot be read, memoLanguage is left as it was.
    if (lines) {
        fm.memoLanguage.setLines(language::completedWithEnglish(*lines));
    }
    fm.process.internetOnline = 0;
    fm.process.timeZoneHours = timeZoneHours;
    // Only positive zones get a "+"; to_string supplies the minus, so 2 gives "+2", 0 gives "0"
    // and -5 gives "-5".
    const std::string zone =
        (fm.process.timeZoneHours > 0 ? "+" : "") + std::to_string(fm.process.timeZoneHours);
    fm.comboTimeZone.setText(zone);
}

// Returns 1 every time, so callers can write return fail(...).
int fail(const std::string& message) {
    std::cerr << "tramor: " << oneLine(message) << "\n";
    return 1;
}

void press(Kind kind, form::Button& tracks, form::Button& plans, form::Button& pois) {
    switch (kind) {
        case Kind::Tracks:
            tracks.click();
            break;
        case Kind::Plans:
            plans.click();
            break;
        case Kind::Pois:
            pois.click();
            break;
    }
}

void openFile(Session& session, Kind kind, const std::string& path) {
    TfmMain& fm = session.fm;
    // The path is queued before the click because the button's handler asks the dialogs for the
    // name during the click.
    session.dialogs.openNames.push_back(path);
    press(kind, fm.btnOpenTrackFile, fm.btnOpenPlan, fm.btnOpenPoi);
}

int saveFile(Session& session, Kind kind, const std::string& path) {
    TfmMain& fm = session.fm;
    session.dialogs.saveNames.push_back(path);
    press(kind, fm.btnSaveTrackFile, fm.btnSavePlan, fm.btnSavePoi);
    // message is never cleared, so a box raised earlier in the session, for example while opening,
    // also makes the save return 1.
    return session.dialogs.message.empty() ? 0 : fail(session.dialogs.message);
}

bool holdsSomething(TfmMain& fm, Kind kind) {
    switch (kind) {
        case Kind::Tracks:
            return fm.trackWorkspace.storeRowCount > 0;
        case Kind::Plans:
            // The plans page counts as holding something if it has either a plan or a plan point.
            return fm.plans.planCount > 0 || fm.plans.planPointCount > 0;
        case Kind::Pois:
            return fm.pois.poiCount > 0;
    }
    // Reached only for a value outside the three enumerators.
    return false;
}

}  // namespace tramor::cli
