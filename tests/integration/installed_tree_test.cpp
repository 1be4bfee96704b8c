// The tree `cmake --install` gives: every run-time folder in place, and the
// installed programs find their libraries and texts from their own path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/running_emulator.h"
#include "support/temp_dir.h"

namespace tramor {
namespace {

using testing_support::RunningEmulator;
using testing_support::TempDir;

// An emulated device reached over USB only.
sim::EmulatorOptions usbOnly(const std::string& deviceDir) {
    sim::EmulatorOptions options;
    options.deviceDir = deviceDir;
    options.drive = false;
    options.serial = false;
    return options;
}

// std::system returns a wait status rather than the exit code; WEXITSTATUS takes the code of a
// shell that exited normally, and anything else, such as a kill by a signal, becomes -1, which
// never matches an expected 0 or 1.
int run(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(InstalledTreeTest, TheInstalledProgramsFindTheirFoldersAndReachTheDevice) {
    TempDir dir;
    const std::string root = dir.file("root");
    // DESTDIR puts the whole install under root while the files are laid out for the prefix /usr,
    // so the tree to inspect is root/usr and nothing outside the test's folder is touched.
    ASSERT_EQ(run("DESTDIR='" + root +
                  "' cmake --install '" TRAMOR_BUILD_DIR "' --prefix /usr >/dev/null"),
              0);
    const std::filesystem::path prefix = root + "/usr";
    for (const char* path :
         {"bin/tramorap", "bin/tramor", "bin/tramor-sim", "lib/tramorap/tramorap",
          "lib/tramorap/Dll/libbridge.so", "lib/tramorap/Dll/libdevlink.so",
          "lib/tramorap/language/English.man", "lib/tramorap/language/简体中文.man",
          "lib/tramorap/images/logostart.bmp", "lib/tramorap/images/iconLogo.ico",
          "share/applications/tramorap.desktop", "share/icons/hicolor/scalable/apps/tramorap.svg",
          "share/tramorap/udev/70-tramor.rules"}) {
        // EXPECT rather than ASSERT, so one run reports every missing path, each named in its
        // failure message.
        EXPECT_TRUE(std::filesystem::exists(prefix / path)) << path;
    }

    const sim::EmulatorOptions options = usbOnly(dir.file("devices"));
    RunningEmulator emulator(options);
    const std::string gpx = dir.file("tracks.gpx");
    ASSERT_EQ(
        run("TRAMOR_DEVICE_DIR='" + options.deviceDir + "' '" + (prefix / "bin/tramor").string() +
            "' download tracks '" + gpx + "' --link usb 2>/dev/null"),
        0);
    std::stringstream content;
    content << std::ifstream(gpx).rdbuf();
    EXPECT_NE(content.str().find("<trkpt"), std::string::npos);
}

// The command-line tool copied alone, without its language and library
// folders: a USB transfer says the library is missing instead of crashing.
TEST(InstalledTreeTest, AToolCopiedAloneSaysWhatIsMissing) {
    TempDir dir;
    const std::string tool = dir.file("tramor");
    // Only the binary is copied, so nothing it looks for beside itself is there.
    std::filesystem::copy_file(TRAMOR_BUILD_DIR "/bin/tramor", tool);
    const sim::EmulatorOptions options = usbOnly(dir.file("devices"));
    RunningEmulator emulator(options);
    const std::string said = dir.file("said.txt");
    EXPECT_EQ(run("TRAMOR_DEVICE_DIR='" + options.deviceDir + "' '" + tool + "' download pois '" +
                  dir.file("pois.wpt") + "' --link usb 2>'" + said + "'"),
              1);
    EXPECT_EQ(TempDir::read(said),
              "tramor: The bridge library is missing; the USB flash link is not available.\n");
    // The failed download must leave no output file.
    EXPECT_FALSE(std::filesystem::exists(dir.file("pois.wpt")));
}

}  // namespace
}  // namespace tramor
