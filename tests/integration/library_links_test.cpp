// Downloads from one device over its drive and over its serial port, kept in
// one library as the window keeps them: each ride once, in its richest copy.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/device_content.h"
#include "form/doubles/counting_pump.h"
#include "form/doubles/fake_modules.h"
#include "form/doubles/scripted_dialogs.h"
#include "library/library.h"
#include "main_form_pages.h"
#include "platform/system_serial_ports.h"
#include "platform/system_volumes.h"
#include "platform/termios_port.h"
#include "records/doubles/pattern_glyphs.h"
#include "support/device_folder.h"
#include "support/ptys.h"
#include "support/running_emulator.h"
#include "support/short_pauses_clock.h"
#include "support/temp_dir.h"

namespace tramor {
namespace {

using testing_support::DeviceFolder;
using testing_support::RunningEmulator;
using testing_support::TempDir;

// The emulator and the expected track count both use this seed, so they describe the same content.
constexpr std::uint32_t kSeed = 17;
// This is the pause between timer firings while a serial download runs.
constexpr auto kTick = std::chrono::milliseconds(20);

enum class Link { Drive, Serial };

// Lets gtest print a Link as its name in failure messages.
void PrintTo(Link link, std::ostream* out) {
    *out << (link == Link::Drive ? "drive" : "serial");
}

// The program with the device's drive and serial port in reach, its pauses shortened.
struct Program {
    // The member initialiser list hands the members declared above `fm` into its constructor. They
    // are declared first, so they are already built when `fm` is constructed.
    Program(const std::string& deviceDir)
        : volumes(deviceDir),
          serialPorts(deviceDir),
          fm({dialogs, clock, pump, glyphs, modules, volumes, port, serialPorts}) {
        // Gives memoLanguage a list of 113 lines, all empty except the one at index 100.
        std::vector<std::string> lines(113);
        lines[100] = "caption";
        fm.memoLanguage.setLines(lines);
    }

    // Downloads the device's tracks over `link` as the Track page's button
    // does; false when the download did not complete.
    bool download(Link link) {
        // A drive download finishes inside the click. It succeeded only if no dialog message was
        // shown.
        if (link == Link::Drive) {
            fm.findDeviceDrive();
            fm.process.linkState = 0x83;
            fm.btnDownloadFrTramor.click();
            return dialogs.messages.empty();
        }
        fm.findSerialPort();
        fm.process.linkState = 0x81;
        fm.btnDownloadFrTramor.click();
        // A serial download runs on the timer, so the test fires the timer itself every tick. It
        // stops once the progress bar hides or two minutes have passed.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (fm.pbarLoading.visible() && std::chrono::steady_clock::now() < deadline) {
            fm.timerCommRead.fire();
            std::this_thread::sleep_for(kTick);
        }
        // A serial download counts as successful only if the transfer completed and no dialog
        // message appeared.
        return fm.serialLink.transferCompleted && dialogs.messages.empty();
    }

    form::ScriptedDialogs dialogs;
    testing_support::ShortPausesClock clock;
    form::CountingPump pump;
    records::PatternGlyphs glyphs;
    form::FakeModules modules;
    platform::SystemVolumes volumes;
    platform::TermiosPort port;
    platform::SystemSerialPorts serialPorts;
    TfmMain fm;
};

// What a month's totals say, to compare.
using MonthTotals = std::vector<std::tuple<std::string, std::int64_t, double>>;

MonthTotals monthTotals(library::Library& library) {
    MonthTotals totals;
    // Collects each month's period, track count and distance, so two libraries can be compared
    // with a single equality.
    for (const library::PeriodTotal& month : library.totals(library::Period::Month, 0).value) {
        totals.emplace_back(month.period, month.tracks, month.distanceM);
    }
    return totals;
}

class LibraryLinksTest : public ::testing::TestWithParam<std::vector<Link>> {
  protected:
    void SetUp() override {
        // The serial link runs over pseudo terminals, so without them the test is skipped rather
        // than failed.
        if (!testing_support::havePtys()) {
            GTEST_SKIP() << "no pseudo terminals here";
        }
    }

    sim::EmulatorOptions options() const {
        sim::EmulatorOptions o;
        o.deviceDir = devices.path();
        o.usb = false;
        o.seed = kSeed;
        o.pace = false;
        return o;
    }

    // What keeping one download did, and what the status line said then.
    struct Kept {
        library::ImportResult result;
        std::string status;
    };

    // Downloads over each of `links` in turn, each download kept in the
    // library `file` as the window keeps it.
    std::vector<Kept> downloadInto(const std::string& file, const std::vector<Link>& links) {
        library::Opened opened = library::Library::open(file);
        EXPECT_EQ(opened.error, "");
        std::vector<Kept> kept;
        TfmMain& fm = program.fm;
        const MainFormHost host(fm);
        fm.onTracksDownloaded = [&] {
            kept.push_back({opened.library->import(host.downloadSource(),
                                                   [&host](files::TrackSink& sink) {
                                                       return host.writeHeldTracks(sink);
                                                   }),
                            fm.lblStatus.caption()});
        };
        for (const Link link : links) {
            EXPECT_TRUE(program.download(link)) << program.dialogs.messages.size();
        }
        // The callback captures the local `opened` and `kept` by reference, so it is cleared
        // before they go out of scope.
        fm.onTracksDownloaded = nullptr;
        return kept;
    }

    TempDir dir;
    // Members are built in declaration order. The device folder needs `dir`, and the emulator's
    // options and the program both read the folder's path.
    DeviceFolder devices{dir};
    RunningEmulator emulator{options()};
    Program program{devices.path()};
    const std::size_t tracks = sim::generateContent(kSeed, 2).tracks.size();
};

TEST_P(LibraryLinksTest, TheTotalsCountEachRideOnceInItsDriveCopy) {
    const std::vector<Link>& links = GetParam();
    const auto kept = downloadInto(dir.file("both.sqlite"), links);
    ASSERT_EQ(kept.size(), 2u);
    // The first download adds every track, whichever link it used. The second adds none.
    EXPECT_EQ(kept[0].result.added, static_cast<int>(tracks));
    EXPECT_EQ(kept[1].result.added, 0);
    const bool serialFirst = links.front() == Link::Serial;
    // The drive copy has the heart rates and the finer positions.
    EXPECT_EQ(kept[1].result.replaced, serialFirst ? static_cast<int>(tracks) : 0);
    EXPECT_EQ(kept[1].result.duplicates, serialFirst ? 0 : static_cast<int>(tracks));
    for (std::size_t i = 0; i < links.size(); ++i) {
        const bool toldWhatIsLeftOut =
            kept[i].status.find("gives no heart rate") != std::string::npos;
        // Only the status after a serial download says it lacks heart rates.
        EXPECT_EQ(toldWhatIsLeftOut, links[i] == Link::Serial) << kept[i].status;
    }

    ASSERT_EQ(downloadInto(dir.file("drive.sqlite"), {Link::Drive}).size(), 1u);
    auto both = library::Library::open(dir.file("both.sqlite"));
    auto driveOnly = library::Library::open(dir.file("drive.sqlite"));
    ASSERT_EQ(both.error + driveOnly.error, "");
    const auto listed = both.library->list().value;
    ASSERT_EQ(listed.size(), tracks);
    int withHeartRate = 0;
    for (const library::TrackSummary& track : listed) {
        EXPECT_EQ(track.source.rfind("device drive ", 0), 0u) << track.source;
        withHeartRate += track.averageHeartRate.has_value();
    }
    EXPECT_GT(withHeartRate, 0);
    // A library fed over both links must total each month exactly as a library fed over the drive
    // alone.
    EXPECT_EQ(monthTotals(*both.library), monthTotals(*driveOnly.library));
}

INSTANTIATE_TEST_SUITE_P(Orders, LibraryLinksTest,
                         ::testing::Values(std::vector{Link::Drive, Link::Serial},
                                           std::vector{Link::Serial, Link::Drive}),
                         [](const auto& info) {
                             // Each instance is named after the link order it runs.
                             return info.param.front() == Link::Drive ? "SerialAfterDrive"
                                                                      : "DriveAfterSerial";
                         });

}  // namespace
}  // namespace tramor
