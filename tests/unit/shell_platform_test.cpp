/*
 * Tests the platform services against the real system: an ini settings file whose value names
 * match in any case, a reachability probe run against a one-shot loopback HTTP server and then
 * against a freed port, the single-instance lock and its runtime folder, and the whole-hour time
 * zone read from TZ. Tests that change the environment undo it before ending: TMPDIR gets its
 * earlier value back, while XDG_RUNTIME_DIR and TZ are unset.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/curl_reachability.h"
#include "platform/ini_settings.h"
#include "platform/system_locale.h"
#include "support/temp_dir.h"
#include "support/test_names.h"
#include "time_zone.h"

namespace tramor::platform {
namespace {

using testing_support::TempDir;

TEST(IniSettings, ValueNamesAreMatchedInAnyCase) {
    TempDir dir;
    IniSettings settings(dir.file("TramorApp/gpsapp/1.0"));
    // A name that was never written reads as an empty string.
    EXPECT_EQ(settings.read("Language"), "");
    settings.write("language", "简体中文");
    settings.write("UsbNormalModeIds", "1a2b:3c4d");
    EXPECT_EQ(settings.read("Language"), "简体中文");
    settings.write("LANGUAGE", "English");
    EXPECT_EQ(settings.read("language"), "English");
    // The file keeps one line for the name. That line takes the spelling of the latest write and
    // stays ahead of UsbNormalModeIds, which was first written after it.
    EXPECT_EQ(TempDir::read(dir.file("TramorApp/gpsapp/1.0")),
              "[gpsapp]\nLANGUAGE=English\nUsbNormalModeIds=1a2b:3c4d\n");
}

// One HTTP answer on 127.0.0.1, on a thread of its own.
class OneAnswerServer {
  public:
    OneAnswerServer() {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // sin_port is left at zero by the value-initialised address, so the system picks a free
        // port, and getsockname reads it back.
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, 1);
        socklen_t length = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // The thread serves exactly one connection. accept blocks until a client comes, so each
        // server must be probed once or the join in the destructor never returns.
        thread_ = std::thread([this] {
            const int client = accept(listener_, nullptr, nullptr);
            char request[4096];
            // The request is read once, up to 4096 bytes, and never parsed.
            static_cast<void>(read(client, request, sizeof request));
            const char answer[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
            // sizeof answer counts the terminating NUL, so one is taken off to send only the HTTP
            // text.
            static_cast<void>(write(client, answer, sizeof answer - 1));
            close(client);
        });
    }
    // The join comes before close because the thread still uses listener_ until it has answered.
    ~OneAnswerServer() {
        thread_.join();
        close(listener_);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

  private:
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

TEST(CurlReachability, AnAnsweringAddressIsReachableAndAClosedPortIsNot) {
    CurlReachability internet;
    {
        OneAnswerServer server;
        EXPECT_TRUE(internet.probe(server.url()));
    }
    // The server's scope has ended, so its thread is joined. Binding to port zero and closing at
    // once yields a port that was just free, so a connection to it is expected to be refused.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    EXPECT_FALSE(
        internet.probe("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/"));
}

TEST(SingleInstance, ASecondCopyDoesNotGetTheLock) {
    TempDir dir;
    // dir.file("") is the temporary folder itself, so the lock is made there.
    setenv("XDG_RUNTIME_DIR", dir.file("").c_str(), 1);
    EXPECT_TRUE(acquireSingleInstance("Tramor App Ver1.8"));
    // The first lock is still held by this process, so a second attempt with the same name fails.
    EXPECT_FALSE(acquireSingleInstance("Tramor App Ver1.8"));
    unsetenv("XDG_RUNTIME_DIR");
}

// Without $XDG_RUNTIME_DIR the lock and socket go into a private folder of
// the user's in the temporary folder; one that another user could enter or
// made is refused, so that no one can block the lock or take the socket.
TEST(SingleInstance, WithoutARuntimeFolderAPrivateOneOfTheUsersOwnIsUsed) {
    TempDir dir;
    // TMPDIR is copied before setenv changes it, so that it can be set back at the end.
    const char* savedTemporary = std::getenv("TMPDIR");
    const std::string saved = savedTemporary != nullptr ? savedTemporary : "";
    setenv("TMPDIR", dir.file("").c_str(), 1);
    unsetenv("XDG_RUNTIME_DIR");
    // The expected folder is named "tramor-" followed by the effective user id.
    const std::string own = dir.file("tramor-" + std::to_string(::geteuid()));

    EXPECT_EQ(runtimeFolderProblem(), "");
    // Only the owner bits may be set: exactly 0700.
    EXPECT_EQ(std::filesystem::status(own).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    EXPECT_EQ(singleInstanceSocket("Tramor App Ver1.8"), own + "/Tramor App Ver1.8.socket");
    EXPECT_TRUE(acquireSingleInstance("Tramor App Ver1.8"));

    // Opening the folder to everyone (0777) makes runtimeFolderProblem report it, with the mode.
    std::filesystem::permissions(own, std::filesystem::perms::all);
    EXPECT_EQ(runtimeFolderProblem(),
              "the program's runtime folder " + own + " is open to other users (mode 0777)");
    // Only root can hand the folder to another owner, so the ownership check runs only then. The
    // mode is set back to 0700 first, so the owner is the only problem left to report.
    if (::geteuid() == 0) {
        std::filesystem::permissions(own, std::filesystem::perms::owner_all);
        ASSERT_EQ(::chown(own.c_str(), 65534, 65534), 0);
        EXPECT_EQ(runtimeFolderProblem(),
                  "the program's runtime folder " + own + " belongs to another user");
    }
    if (savedTemporary != nullptr) {
        setenv("TMPDIR", saved.c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
}

// tz is a POSIX TZ string. hours is the expected offset east of UTC. daylight is 1 when daylight
// saving is in effect.
struct ZoneCase {
    const char* tz;
    int hours;
    int daylight;
};

class TimeZoneTest : public ::testing::TestWithParam<ZoneCase> {};

// Daylight adds its hour before the cut toward zero. NST3:30NDT: -3:30 plus one hour gives -2:30,
// which becomes -2. ACST-9:30: 9:30 plus one gives 10:30, which becomes 10. AAA-1BBB-2 names its
// daylight offset outright, 2.
TEST_P(TimeZoneTest, WholeHoursTowardZeroWithTheDaylightHour) {
    setenv("TZ", GetParam().tz, 1);
    // tzset makes the C library reread TZ, and the second call after unsetenv restores the
    // process's own zone.
    tzset();
    EXPECT_EQ(common::queryDaylightInEffect(), GetParam().daylight);
    EXPECT_EQ(common::systemTimeZoneHours(), GetParam().hours);
    unsetenv("TZ");
    tzset();
}

// POSIX zones count west as positive: "XXX-5:30" is five and a half hours east of
// UTC. The rule ",J1/0,J365/25" keeps daylight saving on all year.
INSTANTIATE_TEST_SUITE_P(Zones, TimeZoneTest,
                         ::testing::Values(ZoneCase{"IST-5:30", 5, 0}, ZoneCase{"NST3:30", -3, 0},
                                           ZoneCase{"UTC0", 0, 0},
                                           ZoneCase{"AAA-1BBB-2,J1/0,J365/25", 2, 1},
                                           ZoneCase{"NST3:30NDT,J1/0,J365/25", -2, 1},
                                           ZoneCase{"ACST-9:30ACDT,J1/0,J365/25", 10, 1}),
                         [](const auto& info) {
                             // TZ strings hold '-', ':' and ',', which test names cannot contain,
                             // so the name is derived by numberNameOf instead.
                             return testing_support::numberNameOf(info.param.tz);
                         });

}  // namespace
}  // namespace tramor::platform
