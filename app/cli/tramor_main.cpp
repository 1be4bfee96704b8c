// tramor: converts tracks, plans and POIs between the program's file formats
// and reads raw device images, with the same readers and writers as the window.
#include <cstdio>
#include <cstring>
#include <deque>
#include <iostream>
#include <optional>
#include <string>

#include "files/file_io.h"
#include "form/number_text.h"
#include "main_form.h"
#include "platform/dynamic_modules.h"
#include "platform/freetype_glyphs.h"
#include "platform/system_clock.h"
#include "platform/system_time_zone.h"

namespace {

using tramor::TfmMain;
using tramor::form::MessageAnswer;
using tramor::form::MessageButtons;
using tramor::form::ModalResult;

constexpr const char* kUsage =
    "usage: tramor convert IN OUT [--from KIND] [--tz HOURS]\n"
    "\n"
    "Converts tracks, route plans and POIs between the file formats of the Tramor\n"
    "companion, choosing the formats by the files' extensions:\n"
    "  tracks  .trk, .kml, .gpx    -> .trk, .kml, .gpx\n"
    "  plans   .rte, .kml          -> .rte, .kml\n"
    "  POIs    .wpt                -> .wpt, .kml\n"
    "A .kml input holds tracks unless OUT is a .rte file.\n"
    "\n"
    "options:\n"
    "  --from KIND  read IN as a raw device image instead of a file:\n"
    "                 track-image  the track region (0x80000 bytes)\n"
    "                 logger-dump  the serial logger's track dump\n"
    "                 plan-image   a plan image of either format\n"
    "                 poi-region   the POI region with its directory (0x10000 bytes)\n"
    "                 poi-records  flat POI records\n"
    "  --tz HOURS   the time zone of shown times, -12 to +12 (default: the system's)\n"
    "  --help       shows this text\n";

// Answers the file dialogs with the paths given on the command line and keeps
// the first message the program shows, which is then the command's error.
class CommandLineDialogs : public tramor::form::Dialogs {
  public:
    MessageAnswer messageBox(const std::string& text, const std::string&, MessageButtons) override {
        if (message.empty()) {
            message = text;
        }
        return MessageAnswer::Ok;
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
    std::string in;
    std::string out;
    std::string from;
    std::optional<int> tz;
};

int fail(const std::string& message) {
    std::string line = message;
    for (char& c : line) {
        if (c == '\n') {
            c = ' ';
        }
    }
    std::cerr << "tramor: " << line << "\n";
    return 1;
}

bool hasExtension(const std::string& path, const char* extension) {
    return tramor::files::sameExtension(extension, tramor::files::extensionOf(path)) == 0;
}

std::optional<Kind> kindOf(const Options& options) {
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
    if (hasExtension(options.in, "wpt"))
        return Kind::Pois;
    return Kind::Tracks;
}

std::optional<Options> parse(int argc, char** argv, std::string& error) {
    Options options;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--from" || arg == "--tz") && i + 1 >= argc) {
            error = arg + " needs a value";
            return std::nullopt;
        }
        if (arg == "--from") {
            options.from = argv[++i];
        } else if (arg == "--tz") {
            const std::string value = argv[++i];
            const auto hours = tramor::form::parseCellInteger(value);
            if (!hours || *hours < -12 || *hours > 12) {
                error = "--tz takes whole hours from -12 to +12, not \"" + value + "\"";
                return std::nullopt;
            }
            options.tz = static_cast<int>(*hours);
        } else if (arg.rfind("--", 0) == 0) {
            error = "unknown option " + arg;
            return std::nullopt;
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 3 || positional[0] != "convert") {
        error = "expected: tramor convert IN OUT (see tramor --help)";
        return std::nullopt;
    }
    options.in = positional[1];
    options.out = positional[2];
    return options;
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
            return fm.plans.planCount > 0;
        case Kind::Pois:
            return fm.pois.poiCount > 0;
    }
    return false;
}

int convert(const Options& options) {
    const auto kind = kindOf(options);
    if (!kind) {
        return fail("unknown --from kind \"" + options.from + "\" (see tramor --help)");
    }
    CommandLineDialogs dialogs;
    tramor::platform::SystemClock clock;
    NoEvents pump;
    FontsOnDemand glyphs;
    tramor::platform::DynamicModules modules;
    TfmMain fm({dialogs, clock, pump, glyphs, modules});
    fm.process.startDirectory = tramor::platform::programDirectory();
    fm.process.internetOnline = 0;
    fm.process.timeZoneHours = options.tz.value_or(tramor::platform::systemTimeZoneHours());
    const std::string zone =
        (fm.process.timeZoneHours > 0 ? "+" : "") + std::to_string(fm.process.timeZoneHours);
    fm.comboTimeZone.setText(zone);
    // Plans are held as a list, so every plan of the input reaches the output.
    fm.gridPlanName.setEnabled(true);
    fm.process.linkState = 0x83;

    if (!options.from.empty()) {
        if (!readImage(fm, options)) {
            return fail(dialogs.message);
        }
    } else {
        dialogs.openNames.push_back(options.in);
        switch (*kind) {
            case Kind::Tracks:
                fm.btnOpenTrackFile.click();
                break;
            case Kind::Plans:
                fm.btnOpenPlan.click();
                break;
            case Kind::Pois:
                fm.btnOpenPoi.click();
                break;
        }
    }
    if (!dialogs.message.empty()) {
        return fail(dialogs.message);
    }
    if (!holdsSomething(fm, *kind)) {
        return fail(options.in + " holds nothing to convert.");
    }
    dialogs.saveNames.push_back(options.out);
    switch (*kind) {
        case Kind::Tracks:
            fm.btnSaveTrackFile.click();
            break;
        case Kind::Plans:
            fm.btnSavePlan.click();
            break;
        case Kind::Pois:
            fm.btnSavePoi.click();
            break;
    }
    return dialogs.message.empty() ? 0 : fail(dialogs.message);
}

}  // namespace

int main(int argc, char** argv) try {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::cout << kUsage;
            return 0;
        }
    }
    std::string error;
    const auto options = parse(argc, argv, error);
    if (!options) {
        std::cerr << "tramor: " << error << "\n";
        return 2;
    }
    return convert(*options);
} catch (const std::exception& error) {
    return fail(error.what());
}
