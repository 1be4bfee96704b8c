// tramor: converts tracks, plans and POIs between the program's file formats,
// reads raw device images, and downloads from and uploads to the device, with
// the same readers, writers and transfers as the window.
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_text.h"
#include "cli/geotag_command.h"
#include "cli/library_command.h"
#include "cli/stats_command.h"
#include "device_dir.h"
#include "files/file_io.h"
#include "files/kml.h"
#include "files/track_conversion.h"
#include "files/track_formats.h"
#include "language/language_file.h"
#include "main_form.h"
#include "platform/dynamic_modules.h"
#include "platform/freetype_glyphs.h"
#include "platform/memory_reuse.h"
#include "platform/system_clock.h"
#include "platform/system_serial_ports.h"
#include "platform/system_volumes.h"
#include "platform/termios_port.h"
#include "time_zone.h"

namespace {

using tramor::TfmMain;
using tramor::cli::oneLine;
using tramor::form::MessageAnswer;
using tramor::form::MessageButtons;
using tramor::form::ModalResult;

constexpr const char* kUsage =
    "usage: tramor convert IN OUT [--from KIND] [--tz HOURS]\n"
    "       tramor download tracks|plans|pois OUT [--link LINK] [--tz HOURS]\n"
    "       tramor upload plans|pois IN [--link LINK] [--tz HOURS]\n"
    "       tramor stats FILE... [--json] [--max-hr BPM] [--tz HOURS]\n"
    "       tramor library add FILE... [--library PATH] [--tz HOURS]\n"
    "       tramor library list [--from DATE] [--to DATE] [--json] [--library PATH] [--tz HOURS]\n"
    "       tramor library export ID... OUT [--library PATH]\n"
    "       tramor library stats --by week|month|year [--library PATH] [--tz HOURS]\n"
    "       tramor library rename ID NAME [--library PATH]\n"
    "       tramor library delete ID... [--library PATH]\n"
    "       tramor geotag PHOTOS... --track FILE... [--camera-tz HOURS] [--offset SECONDS]\n"
    "                     [--max-gap SECONDS] [--dry-run] [--overwrite] [--backup] [--tz HOURS]\n"
    "\n"
    "convert: converts tracks, route plans and POIs between the file formats of the\n"
    "Tramor companion, choosing the formats by the files' extensions:\n"
    "  tracks  .trk, .gpx, .kml, .kmz, .tcx  -> .trk, .gpx, .kml, .tcx\n"
    "  plans   .rte, .kml, .gpx              -> .rte, .kml, .gpx\n"
    "  POIs    .wpt, .kml, .gpx              -> .wpt, .kml, .gpx\n"
    "A .kml or .gpx input holds tracks unless OUT is a .rte file (its lines or\n"
    "routes become plans) or a .wpt file (its points or waypoints become POIs).\n"
    "\n"
    "stats: prints the statistics of every track of the files (see tramor stats --help).\n"
    "geotag: writes the places of the tracks into photos (see tramor geotag --help).\n"
    "\n"
    "download: reads the tracks, plans or POIs of the attached device and saves\n"
    "them to OUT, any file that convert writes.\n"
    "upload: reads IN, any file that convert reads, and writes its plans or POIs\n"
    "to the attached device.\n"
    "The device is reached as the window reaches it: its serial port when there is\n"
    "one, else its removable drive when it is mounted, else its flash through the\n"
    "USB vendor commands.\n"
    "\n"
    "library: keeps tracks in the track library, one file in the user's data folder\n"
    "($XDG_DATA_HOME/tramor/library.sqlite, or the file that --library names).\n"
    "add keeps the tracks of the track files convert reads, leaving out those already\n"
    "kept (same start time and same points); list shows the tracks, those starting\n"
    "from --from up to --to (dates as YYYY-MM-DD), as JSON with --json; export writes\n"
    "the tracks of the IDs that list shows into one .gpx, .kml or .tcx file; stats totals\n"
    "the tracks by week, month (the default) or year; rename gives a track a new\n"
    "name; delete removes the tracks of the IDs, or none when one is not kept.\n"
    "\n"
    "options:\n"
    "  --from KIND  read IN as a raw device image instead of a file:\n"
    "                 track-image  the track region (0x80000 bytes)\n"
    "                 logger-dump  the serial logger's track dump\n"
    "                 plan-image   a plan image of either format\n"
    "                 poi-region   the POI region with its directory (0x10000 bytes)\n"
    "                 poi-records  flat POI records\n"
    "  --link LINK  use only this link: usb (the flash), drive or serial\n"
    "  --tz HOURS   the time zone of shown times, -12 to +12 (default: the system's)\n"
    "  --help       shows this text\n"
    "\n"
    "Tracks are converted as they are read, point by point: GPX, KML and TCX files\n"
    "of any size keep every track and point. A .trk file holds at most 64 tracks and\n"
    "32769 points, and the program at most 50 plans and 50 POIs; what goes beyond\n"
    "is left out with a warning on standard error.\n"
    "Exit status: 0 when everything succeeded, 1 when it failed, 2 for a wrong call,\n"
    "such as a file whose extension names another kind.\n";

// Answers the file dialogs with the paths given on the command line and keeps
// the first message the program shows, which is then the command's error.
class CommandLineDialogs : public tramor::form::Dialogs {
  public:
    MessageAnswer messageBox(const std::string& text, const std::string&, MessageButtons) override {
        // A box with an empty text (a language line left blank) still fails the command.
        if (message.empty()) {
            message = text.empty() ? std::string("the command failed") : text;
        }
        return MessageAnswer::Ok;
    }
    // What did not fit is told; the command goes on with what did.
    void notice(const std::string& text, const std::string&) override {
        std::cerr << "tramor: warning: " << oneLine(text) << "\n";
    }
    std::int32_t chooseColour(std::int32_t initial) override { return initial; }
    std::optional<std::string> openFileName(const tramor::form::FileDialogOptions&) override {
        return take(openNames);
    }
    std::optional<std::string> saveFileName(const tramor::form::FileDialogOptions&) override {
        return take(saveNames);
    }
    ModalResult showModal(tramor::form::TdlgStartLogo&) override { return ModalResult::Ok; }
    ModalResult showModal(tramor::form::TdlgModifyTrackName&) override {
        return ModalResult::Cancel;
    }
    ModalResult showModal(tramor::form::TdlgPlanName&) override { return ModalResult::Cancel; }

    std::deque<std::string> openNames;
    std::deque<std::string> saveNames;
    std::string message;

  private:
    static std::optional<std::string> take(std::deque<std::string>& names) {
        if (names.empty()) {
            return std::nullopt;
        }
        std::string name = names.front();
        names.pop_front();
        return name;
    }
};

// Nothing runs beside a conversion, so a wait has nothing to handle.
class NoEvents : public tramor::form::MessagePump {
  public:
    void processMessages() override {}
};

// Opens the fonts only when a plan is encoded: track and POI conversions need none.
class FontsOnDemand : public tramor::records::GlyphRenderer {
  public:
    tramor::records::GlyphBitmap renderGlyph(char16_t c) override {
        if (!renderer_) {
            renderer_ = std::make_unique<tramor::platform::FreeTypeGlyphRenderer>();
        }
        return renderer_->renderGlyph(c);
    }

  private:
    std::unique_ptr<tramor::platform::FreeTypeGlyphRenderer> renderer_;
};

enum class Kind { Tracks, Plans, Pois };

struct Options {
    std::string command;
    std::string what;  // tracks, plans or pois for download and upload
    std::string in;
    std::string out;
    std::string from;
    std::string link;  // empty: as the presence monitor chooses
    std::optional<int> tz;
};

int fail(const std::string& message) {
    std::cerr << "tramor: " << oneLine(message) << "\n";
    return 1;
}

bool hasExtension(const std::string& path, const char* extension) {
    return tramor::files::sameExtension(extension, tramor::files::extensionOf(path)) == 0;
}

std::optional<Kind> kindOf(const Options& options) {
    if (options.command != "convert") {
        if (options.what == "tracks" && options.command == "download")
            return Kind::Tracks;
        if (options.what == "plans")
            return Kind::Plans;
        if (options.what == "pois")
            return Kind::Pois;
        return std::nullopt;
    }
    if (options.from == "track-image" || options.from == "logger-dump")
        return Kind::Tracks;
    if (options.from == "plan-image")
        return Kind::Plans;
    if (options.from == "poi-region" || options.from == "poi-records")
        return Kind::Pois;
    if (!options.from.empty())
        return std::nullopt;
    if (hasExtension(options.out, "rte") || hasExtension(options.in, "rte"))
        return Kind::Plans;
    if (hasExtension(options.out, "wpt") || hasExtension(options.in, "wpt"))
        return Kind::Pois;
    return Kind::Tracks;
}

// Takes the positional arguments of the command: IN OUT, or WHAT FILE.
bool takePositional(Options& options, const std::vector<std::string>& positional,
                    std::string& error) {
    const std::string& command = positional.empty() ? std::string() : positional[0];
    if (positional.size() != 3 ||
        (command != "convert" && command != "download" && command != "upload")) {
        error =
            "expected: tramor convert IN OUT, tramor download WHAT OUT or tramor upload WHAT "
            "IN (see tramor --help)";
        return false;
    }
    options.command = command;
    if (command == "convert") {
        options.in = positional[1];
        options.out = positional[2];
    } else {
        options.what = positional[1];
        (command == "download" ? options.out : options.in) = positional[2];
    }
    if (!options.from.empty() && command != "convert") {
        error = "--from goes with convert only";
        return false;
    }
    if (!options.link.empty() && command == "convert") {
        error = "--link goes with download and upload only";
        return false;
    }
    return true;
}

std::optional<Options> parse(int argc, char** argv, std::string& error) {
    Options options;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--from" || arg == "--tz" || arg == "--link") && i + 1 >= argc) {
            error = arg + " needs a value";
            return std::nullopt;
        }
        if (arg == "--from") {
            options.from = argv[++i];
        } else if (arg == "--link") {
            options.link = argv[++i];
            if (options.link != "usb" && options.link != "drive" && options.link != "serial") {
                error = "--link takes usb, drive or serial, not \"" + options.link + "\"";
                return std::nullopt;
            }
        } else if (arg == "--tz") {
            options.tz = tramor::cli::timeZoneOption(argv[++i], error);
            if (!options.tz) {
                return std::nullopt;
            }
        } else if (arg.rfind("--", 0) == 0) {
            error = "unknown option " + arg;
            return std::nullopt;
        } else {
            positional.push_back(arg);
        }
    }
    if (!takePositional(options, positional, error)) {
        return std::nullopt;
    }
    return options;
}

// The main form on the platform, headless, with its time zone set.
struct Session {
    explicit Session(const Options& options)
        : volumes(tramor::common::deviceDirectory()),
          serialPorts(tramor::common::deviceDirectory()),
          fm({dialogs, clock, pump, glyphs, modules, volumes, port, serialPorts}) {
        fm.process.startDirectory = tramor::platform::programDirectory();
        const auto lines =
            tramor::language::readLanguageFile(fm.process.startDirectory + "/language/English.man");
        if (lines) {
            fm.memoLanguage.setLines(tramor::language::completedWithEnglish(*lines));
        }
        fm.process.internetOnline = 0;
        fm.process.timeZoneHours = options.tz.value_or(tramor::common::systemTimeZoneHours());
        const std::string zone =
            (fm.process.timeZoneHours > 0 ? "+" : "") + std::to_string(fm.process.timeZoneHours);
        fm.comboTimeZone.setText(zone);
    }

    CommandLineDialogs dialogs;
    tramor::platform::SystemClock clock;
    NoEvents pump;
    FontsOnDemand glyphs;
    tramor::platform::DynamicModules modules;
    tramor::platform::SystemVolumes volumes;
    tramor::platform::TermiosPort port;
    tramor::platform::SystemSerialPorts serialPorts;
    TfmMain fm;
};

// Shows the progress bar's moves on a terminal.
class ProgressLine {
  public:
    ProgressLine(tramor::form::ProgressBar& bar, const std::string& what) : bar_(bar) {
        if (isatty(STDERR_FILENO) == 0) {
            return;
        }
        subscription_ = bar_.subscribe([this, what] {
            const int percent = bar_.max() > 0 ? bar_.position() * 100 / bar_.max() : 0;
            if (bar_.visible() && percent != shown_) {
                shown_ = percent;
                std::cerr << "\r" << what << " " << percent << "%" << std::flush;
            }
        });
    }
    ~ProgressLine() {
        if (subscription_ >= 0) {
            bar_.unsubscribe(subscription_);
            std::cerr << "\n";
        }
    }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

  private:
    tramor::form::ProgressBar& bar_;
    int subscription_ = -1;
    int shown_ = -1;
};

constexpr std::uint8_t kConnected = 0x80;
constexpr int kMonitorTicks = 3;

// Reaches the device as the presence monitor does (a few of its ticks), or
// over the link that --link names; false with the reason in `error`.
bool connect(Session& session, const std::string& link, std::string& error) {
    TfmMain& fm = session.fm;
    if (link.empty() || link == "serial") {
        // The serial port goes first, as in the window.
        fm.findSerialPort();
        if (!fm.process.serialPortName.empty()) {
            fm.process.linkState = kConnected | 0x01;
            fm.showPlanLayout(false);
            return true;
        }
        if (link == "serial") {
            error = "no Tramor serial port found";
            return false;
        }
    }
    if (link == "drive") {
        if (!fm.findDeviceDrive()) {
            error = "no Tramor device is mounted as a drive with a GPSDATA folder";
            return false;
        }
        fm.process.linkState = kConnected | 0x03;
        fm.showPlanLayout(true);
        return true;
    }
    if (!fm.bindBridge()) {
        error = session.dialogs.message;
        return false;
    }
    fm.process.linkState = 0x02;
    for (int tick = 0; tick < kMonitorTicks && (fm.process.linkState & kConnected) == 0; ++tick) {
        if (link == "usb") {
            fm.checkUsbFlashLink();
        } else {
            fm.checkUsbLinks();
        }
    }
    if ((fm.process.linkState & kConnected) == 0) {
        error = "no Tramor device found on USB";
        return false;
    }
    return true;
}

// Reads a raw device image into the form; false with the form's message when it cannot.
bool readImage(TfmMain& fm, const Options& options) {
    if (!fm.readIntoDeviceBuffer(options.in)) {
        return false;
    }
    if (options.from == "track-image") {
        fm.decodeTrackImage();
    } else if (options.from == "logger-dump") {
        fm.decodeLoggerDump();
    } else if (options.from == "plan-image") {
        fm.addPlanImage();
    } else if (options.from == "poi-region") {
        fm.decodePoiDirectory();
    } else {
        fm.decodePoiRecords();
    }
    return true;
}

bool holdsSomething(TfmMain& fm, Kind kind) {
    switch (kind) {
        case Kind::Tracks:
            return fm.trackWorkspace.storeRowCount > 0;
        case Kind::Plans:
            return fm.plans.planCount > 0 || fm.plans.planPointCount > 0;
        case Kind::Pois:
            return fm.pois.poiCount > 0;
    }
    return false;
}

struct KindFiles {
    const char* name;
    std::vector<std::string> reads;
    std::vector<std::string> writes;
};

// The files of plans or POIs (tracks have the table of track formats).
const KindFiles& filesOf(Kind kind) {
    static const KindFiles plans{"plans", {"rte", "kml", "gpx"}, {"rte", "kml", "gpx"}};
    static const KindFiles pois{"POIs", {"wpt", "kml", "gpx"}, {"wpt", "kml", "gpx"}};
    return kind == Kind::Plans ? plans : pois;
}

std::string listed(const std::vector<std::string>& extensions) {
    std::string text;
    for (const std::string& extension : extensions) {
        text += (text.empty() ? "." : ", .") + extension;
    }
    return text;
}

bool oneOf(const std::string& path, const std::vector<std::string>& extensions) {
    for (const std::string& extension : extensions) {
        if (hasExtension(path, extension.c_str())) {
            return true;
        }
    }
    return false;
}

// Tracks are read and written in the formats of the table of track formats.
std::string trackFormatMismatch(const Options& options, bool readsFile) {
    if (readsFile && tramor::files::trackFormatToRead(options.in) == nullptr) {
        return tramor::files::notATrackFile(options.in);
    }
    if (tramor::files::trackFormatToWrite(options.out) == nullptr &&
        !tramor::files::isNativeTrackPath(options.out)) {
        return tramor::files::noTrackWriterFor(options.out);
    }
    return {};
}

// Refuses files whose extension names a kind other than the one moved, so
// that no file is written with the bytes of another kind under its name.
std::string kindMismatch(const Options& options, Kind kind) {
    const bool readsFile =
        options.command == "upload" || (options.command == "convert" && options.from.empty());
    if (kind == Kind::Tracks) {
        return trackFormatMismatch(options, readsFile);
    }
    const KindFiles& files = filesOf(kind);
    if (readsFile && !oneOf(options.in, files.reads)) {
        return options.in + " is not a file of " + files.name + ": they are read from " +
               listed(files.reads) + " files.";
    }
    if (options.command != "upload" && !oneOf(options.out, files.writes)) {
        return "cannot write " + std::string(files.name) + " to " + options.out +
               ": they are written to " + listed(files.writes) + " files.";
    }
    return {};
}

void press(Kind kind, tramor::form::Button& tracks, tramor::form::Button& plans,
           tramor::form::Button& pois) {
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
    session.dialogs.openNames.push_back(path);
    press(kind, fm.btnOpenTrackFile, fm.btnOpenPlan, fm.btnOpenPoi);
}

int saveFile(Session& session, Kind kind, const std::string& path) {
    TfmMain& fm = session.fm;
    session.dialogs.saveNames.push_back(path);
    press(kind, fm.btnSaveTrackFile, fm.btnSavePlan, fm.btnSavePoi);
    return session.dialogs.message.empty() ? 0 : fail(session.dialogs.message);
}

// Tracks stream from the reader to the writer, without the main form.
int convertTracks(const Options& options) {
    const int timeZoneHours = options.tz ? *options.tz : tramor::common::systemTimeZoneHours();
    const tramor::files::TrackConversion conversion = tramor::files::convertTracks(
        options.in, options.out, timeZoneHours, tramor::files::KmlIconHosts{}.international);
    for (const std::string& notice : conversion.notices) {
        std::cerr << "tramor: warning: " << oneLine(notice) << "\n";
    }
    return conversion.error.empty() ? 0 : fail(conversion.error);
}

int convert(const Options& options, Kind kind) {
    if (kind == Kind::Tracks && options.from.empty()) {
        return convertTracks(options);
    }
    Session session(options);
    TfmMain& fm = session.fm;
    // Plans are held as a list, so every plan of the input reaches the output.
    fm.gridPlanName.setEnabled(true);
    fm.process.linkState = 0x83;
    if (!options.from.empty()) {
        if (!readImage(fm, options)) {
            return fail(session.dialogs.message);
        }
    } else {
        openFile(session, kind, options.in);
    }
    if (!session.dialogs.message.empty()) {
        return fail(session.dialogs.message);
    }
    if (!holdsSomething(fm, kind)) {
        return fail(options.in + " holds nothing to convert.");
    }
    return saveFile(session, kind, options.out);
}

constexpr int kTickMs = 20;
constexpr int kLongestExchangeMs = 10 * 60 * 1000;

// A serial exchange goes on in the receive timer: its ticks are run here
// until the exchange has ended; false when it did not complete.
bool finishExchange(Session& session) {
    TfmMain& fm = session.fm;
    if ((fm.process.linkState & 0x0F) != 0x01) {
        return true;
    }
    for (int waited = 0; fm.pbarLoading.visible() && waited < kLongestExchangeMs;
         waited += kTickMs) {
        fm.timerCommRead.fire();
        session.clock.sleep(kTickMs);
    }
    return fm.serialLink.transferCompleted;
}

int download(const Options& options, Kind kind) {
    Session session(options);
    TfmMain& fm = session.fm;
    std::string error;
    if (!connect(session, options.link, error)) {
        return fail(error);
    }
    {
        const ProgressLine progress(fm.pbarLoading, "downloading " + options.what);
        press(kind, fm.btnDownloadFrTramor, fm.btnLoadPlan, fm.btnLoadPOI);
        if (session.dialogs.message.empty() && !finishExchange(session)) {
            return fail("the device did not answer on its serial port");
        }
    }
    if (!session.dialogs.message.empty()) {
        return fail(session.dialogs.message);
    }
    if (!holdsSomething(fm, kind)) {
        return fail("the device holds no " + options.what + ".");
    }
    return saveFile(session, kind, options.out);
}

int upload(const Options& options, Kind kind) {
    Session session(options);
    TfmMain& fm = session.fm;
    std::string error;
    // The link first: it tells whether the device holds one plan or a list.
    if (!connect(session, options.link, error)) {
        return fail(error);
    }
    openFile(session, kind, options.in);
    if (!session.dialogs.message.empty()) {
        return fail(session.dialogs.message);
    }
    if (!holdsSomething(fm, kind)) {
        return fail(options.in + " holds nothing to upload.");
    }
    bool finished = false;
    {
        const ProgressLine progress(fm.pbarLoading, "uploading " + options.what);
        press(kind, fm.btnDownloadFrTramor, fm.btnStorePlan, fm.btnStorePoi);
        finished = session.dialogs.message.empty() && finishExchange(session);
    }
    // The link's own message says best why an upload failed.
    if (!session.dialogs.message.empty()) {
        return fail(session.dialogs.message);
    }
    return finished ? 0 : fail("the device did not take the upload on its serial port");
}

}  // namespace

int main(int argc, char** argv) try {
    tramor::platform::keepFreedMemoryForReuse();
    if (argc > 1 && std::strcmp(argv[1], "stats") == 0) {
        return tramor::cli::runStats(std::vector<std::string>(argv + 2, argv + argc),
                                     tramor::common::systemTimeZoneHours());
    }
    if (argc > 1 && std::strcmp(argv[1], "geotag") == 0) {
        return tramor::cli::runGeotag({argv + 2, argv + argc},
                                      tramor::common::systemTimeZoneHours());
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::cout << kUsage;
            return 0;
        }
    }
    if (argc > 1 && std::strcmp(argv[1], "library") == 0) {
        return tramor::cli::libraryCommand({argv + 2, argv + argc});
    }
    std::string error;
    const auto options = parse(argc, argv, error);
    if (!options) {
        std::cerr << "tramor: " << error << "\n";
        return 2;
    }
    const auto kind = kindOf(*options);
    if (!kind) {
        std::cerr << "tramor: "
                  << (options->command == "convert"
                          ? "unknown --from kind \"" + options->from + "\""
                          : "cannot " + options->command + " \"" + options->what + "\"")
                  << " (see tramor --help)\n";
        return 2;
    }
    if (const std::string mismatch = kindMismatch(*options, *kind); !mismatch.empty()) {
        std::cerr << "tramor: " << mismatch << "\n";
        return 2;
    }
    if (options->command == "download") {
        return download(*options, *kind);
    }
    if (options->command == "upload") {
        return upload(*options, *kind);
    }
    return convert(*options, *kind);
} catch (const std::exception& error) {
    return fail(error.what());
}
