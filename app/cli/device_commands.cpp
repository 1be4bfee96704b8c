// tramor download and upload: the device's tracks, plans and POIs moved over
// the link the window would use, with the window's transfers.
#include <unistd.h>

#include <iostream>

#include "cli/cli_text.h"
#include "cli/commands.h"
#include "cli/headless_form.h"

namespace tramor::cli {

namespace {

struct DeviceOptions {
    std::string what;  // tracks, plans or pois
    std::string file;  // OUT of a download, IN of an upload
    std::string link;  // empty: as the presence monitor chooses
    int timeZoneHours = 0;
};

// WHAT is checked against its choices, so any value other than tracks or plans is pois.
Kind kindOf(const std::string& what) {
    return what == "tracks" ? Kind::Tracks : what == "plans" ? Kind::Plans : Kind::Pois;
}

// Shows the progress bar's moves on a terminal.
class ProgressLine {
  public:
    ProgressLine(form::ProgressBar& bar, const std::string& what) : bar_(bar) {
        // Nothing is shown unless standard error is a terminal; subscription_ then stays -1 and
        // the destructor does nothing.
        if (isatty(STDERR_FILENO) == 0) {
            return;
        }
        subscription_ = bar_.subscribe([this, what] {
            // Whole percent by integer division: position 37 of max 200 gives 3700 / 200 = 18; a
            // max of 0 shows 0.
            const int percent = bar_.max() > 0 ? bar_.position() * 100 / bar_.max() : 0;
            // Printed only while the bar is visible and the percent changed, over the same line by
            // a carriage return.
            if (bar_.visible() && percent != shown_) {
                shown_ = percent;
                std::cerr << "\r" << what << " " << percent << "%" << std::flush;
            }
        });
    }
    // Unsubscribes before this object goes away, since the callback uses it, and ends the progress
    // line so later messages start on a fresh line.
    ~ProgressLine() {
        if (subscription_ >= 0) {
            bar_.unsubscribe(subscription_);
            std::cerr << "\n";
        }
    }
    // Copies are deleted since the callback captures this pointer.
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

  private:
    form::ProgressBar& bar_;
    int subscription_ = -1;
    int shown_ = -1;
};

// The bit of linkState that marks the device as reached; the low four bits select the link.
constexpr std::uint8_t kConnected = 0x80;
constexpr int kMonitorTicks = 3;

// Reaches the device as the presence monitor does (a few of its ticks), or
// over the link that --link names; false with the reason in `error`.
bool connect(Session& session, const std::string& link, std::string& error) {
    TfmMain& fm = session.fm;
    // With no --link or with --link serial the serial port is tried first; only an explicit serial
    // request fails when none is found.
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
    // --link drive goes straight to the mounted drive, without trying serial.
    if (link == "drive") {
        if (!fm.findDeviceDrive()) {
            error = "no Tramor device is mounted as a drive with a GPSDATA folder";
            return false;
        }
        fm.process.linkState = kConnected | 0x03;
        fm.showPlanLayout(true);
        return true;
    }
    // Every other call goes over the USB bridge, which must bind before any check.
    if (!fm.bindBridge()) {
        error = session.dialogs.message;
        return false;
    }
    // The bridge state without the connected bit; the loop runs the checks until one sets that
    // bit, at most three ticks.
    fm.process.linkState = 0x02;
    for (int tick = 0; tick < kMonitorTicks && (fm.process.linkState & kConnected) == 0; ++tick) {
        // --link usb checks only the flash link; without --link the wider USB checks run.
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

constexpr int kTickMs = 20;
constexpr int kLongestExchangeMs = 10 * 60 * 1000;

// A serial exchange goes on in the receive timer: its ticks are run here
// until the exchange has ended; false when it did not complete.
bool finishExchange(Session& session) {
    TfmMain& fm = session.fm;
    // Only a serial link (low bits 0x01) exchanges in the timer; the other links count as done
    // once the button was pressed.
    if ((fm.process.linkState & 0x0F) != 0x01) {
        return true;
    }
    // The timer is fired every 20 ms while the progress bar shows, for at most ten minutes, 30000
    // ticks; the result is whatever transferCompleted holds then.
    for (int waited = 0; fm.pbarLoading.visible() && waited < kLongestExchangeMs;
         waited += kTickMs) {
        fm.timerCommRead.fire();
        session.clock.sleep(kTickMs);
    }
    return fm.serialLink.transferCompleted;
}

int download(const DeviceOptions& options) {
    const Kind kind = kindOf(options.what);
    // A download has no input, so only OUT's extension is checked against the kind.
    refuseOtherKinds(kind, {}, options.file);
    Session session(options.timeZoneHours);
    TfmMain& fm = session.fm;
    std::string error;
    if (!connect(session, options.link, error)) {
        return fail(error);
    }
    {
        // The block ends the ProgressLine, and with it the progress line, before any message is
        // printed.
        const ProgressLine progress(fm.pbarLoading, "downloading " + options.what);
        press(kind, fm.btnDownloadFrTramor, fm.btnLoadPlan, fm.btnLoadPOI);
        // When the press already left a message, no exchange is awaited; that message is told
        // below.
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
    return saveFile(session, kind, options.file);
}

int upload(const DeviceOptions& options) {
    const Kind kind = kindOf(options.what);
    // An upload writes no file, so only IN's extension is checked.
    refuseOtherKinds(kind, options.file, {});
    Session session(options.timeZoneHours);
    TfmMain& fm = session.fm;
    std::string error;
    // The link first: it tells whether the device holds one plan or a list.
    if (!connect(session, options.link, error)) {
        return fail(error);
    }
    openFile(session, kind, options.file);
    if (!session.dialogs.message.empty()) {
        return fail(session.dialogs.message);
    }
    if (!holdsSomething(fm, kind)) {
        return fail(options.file + " holds nothing to upload.");
    }
    bool finished = false;
    {
        const ProgressLine progress(fm.pbarLoading, "uploading " + options.what);
        press(kind, fm.btnDownloadFrTramor, fm.btnStorePlan, fm.btnStorePoi);
        // finishExchange is skipped when the press left a message.
        finished = session.dialogs.message.empty() && finishExchange(session);
    }
    // The link's own message says best why an upload failed.
    if (!session.dialogs.message.empty()) {
        return fail(session.dialogs.message);
    }
    // A serial exchange that did not complete, with no message, fails with this sentence.
    return finished ? 0 : fail("the device did not take the upload on its serial port");
}

constexpr const char* kReached =
    "The device is reached as the window reaches it: its serial port when there is one, else "
    "its removable drive when it is mounted, else its flash through the USB vendor commands.";

void addLinkAndZone(CLI::App& command, DeviceOptions& options) {
    command
        .add_option("--link", options.link, "use only this link: usb (the flash), drive or serial")
        ->option_text("LINK")
        ->check(oneOf("--link", {"usb", "drive", "serial"}));
    addTimeZone(command, options.timeZoneHours,
                "the time zone of shown times, -12 to +12 (default: the system's)");
}

}  // namespace

void addDeviceCommands(CommandLine& line, int systemTimeZoneHours) {
    // Shared by both commands, since the root's verbs are told the same way.
    const std::string wrongCall =
        "expected: tramor convert IN OUT, tramor download WHAT OUT or tramor upload WHAT IN "
        "(see tramor --help)";
    // Each command has its own options object, captured by its action so the fields outlive this
    // function.
    auto down = std::make_shared<DeviceOptions>();
    down->timeZoneHours = systemTimeZoneHours;
    CLI::App& download = line.add(
        line.root(), "download", "Saves the device's tracks, plans or POIs to a file",
        std::string("Reads the tracks, plans or POIs of the attached device and saves them to "
                    "OUT, any file that convert writes. ") +
            kReached,
        wrongCall, [down] { return cli::download(*down); });
    download.add_option("WHAT", down->what, "tracks, plans or pois")
        ->required()
        ->check(oneOf("WHAT", {"tracks", "plans", "pois"}));
    download.add_option("OUT", down->file, "the file written")->required();
    addLinkAndZone(download, *down);

    auto up = std::make_shared<DeviceOptions>();
    up->timeZoneHours = systemTimeZoneHours;
    CLI::App& upload = line.add(
        line.root(), "upload", "Writes the plans or POIs of a file to the device",
        std::string("Reads IN, any file that convert reads, and writes its plans or POIs to "
                    "the attached device. ") +
            kReached,
        wrongCall, [up] { return cli::upload(*up); });
    // Upload offers only plans and pois; tracks are refused by the check.
    upload.add_option("WHAT", up->what, "plans or pois")
        ->required()
        ->check(oneOf("WHAT", {"plans", "pois"}));
    upload.add_option("IN", up->file, "the file read")->required();
    addLinkAndZone(upload, *up);
}

}  // namespace tramor::cli
