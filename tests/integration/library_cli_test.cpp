// The track library through the command line: files added once, listed,
// totalled and exported; files that are not a library refused untouched; and
// an import killed half way leaves the library as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "files/gpx.h"
#include "fixtures/device_content.h"
#include "library/library.h"
#include "support/shell_command.h"
#include "support/temp_dir.h"

namespace tramor {
namespace {

using namespace std::chrono;
using testing_support::Command;
using testing_support::shellQuoted;
using testing_support::TempDir;

// Writes `tracks` tracks of `points` points a second apart, one a day from
// 2023-12-30 on, as GPX.
std::string writeRides(const std::string& path, int tracks, int points) {
    // Each track gets its own name, starting one day after the previous one at 07:00, with one
    // point per second. Track t is shifted 0.01 degrees of longitude per index. Elevation climbs
    // 0.1 m per point and drops back to 400 every 600 points, so at most 459.9 m.
    std::ofstream out(path);
    files::GpxTrackWriter writer(out);
    for (int t = 0; t < tracks; ++t) {
        writer.beginTrack("Ride " + std::to_string(t + 1));
        const sys_seconds start = sys_days{2023y / 12 / 30} + days{t} + hours{7};
        for (int i = 0; i < points; ++i) {
            tracks::TrackPoint point;
            point.time = start + seconds{i};
            point.latitude = 47.37 + i * 0.00003;
            point.longitude = 8.54 + t * 0.01 + i * 0.00002;
            point.elevation = 400 + (i % 600) / 10.0;
            writer.point(point);
        }
        writer.endTrack();
    }
    writer.finish();
    // The path is returned unchanged so a call can be passed straight into shellQuoted or another
    // command.
    return path;
}

class LibraryCliTest : public ::testing::Test {
  protected:
    // Runs the CLI through the shell. Every call pins the time zone to 0 so listed and exported
    // times are UTC, and points it at the fixture's library path. Because `library` is read on
    // each call, reassigning it redirects later commands.
    Command tramor(const std::string& arguments) const {
        return testing_support::run(shellQuoted(TRAMOR_CLI) + " library " + arguments +
                                    " --tz 0 --library " + shellQuoted(library));
    }

    TempDir dir;
    // This file does not exist until the first command creates it. One test replaces the path with
    // a file that is not a library.
    std::string library = dir.file("library.sqlite");
};

TEST_F(LibraryCliTest, AddsFilesOnceListsTotalsAndExports) {
    // 4 tracks of 120 points each, so 480 points, which is the count the first add must report.
    const std::string rides = writeRides(dir.file("rides.gpx"), 4, 120);
    const std::string device =
        dir.write("device.trk", sim::trackFileOf(sim::generateContent(3, 2).tracks, 0));

    Command added = tramor("add " + shellQuoted(rides) + " " + shellQuoted(device));
    ASSERT_EQ(added.exitCode(), 0) << added.output;
    EXPECT_NE(added.output.find("rides.gpx: added 4 tracks (480 points), 0 already"),
              std::string::npos)
        << added.output;
    // On the first add the device file's tracks are new, so "added 0 tracks" must not appear for
    // it.
    EXPECT_EQ(added.output.find("device.trk: added 0 tracks"), std::string::npos) << added.output;
    // The same files are given again, in the opposite order. Every track is now already held, so
    // nothing is added.
    added = tramor("add " + shellQuoted(device) + " " + shellQuoted(rides));
    EXPECT_EQ(added.exitCode(), 0);
    EXPECT_NE(added.output.find("rides.gpx: added 0 tracks (0 points), 4 already"),
              std::string::npos)
        << added.output;
    EXPECT_NE(added.output.find("device.trk: added 0 tracks"), std::string::npos) << added.output;

    // Ride 1 falls on the first day and Ride 4 on the fourth. A window from the second day to the
    // third therefore holds only Ride 2 and Ride 3, and its start line shows Ride 2's start. The
    // `--to` date includes that whole day.
    const Command listed = tramor("list --from 2023-12-31 --to 2024-01-01");
    ASSERT_EQ(listed.exitCode(), 0);
    EXPECT_EQ(listed.output.find("Ride 1"), std::string::npos) << listed.output;
    EXPECT_NE(listed.output.find("2023-12-31 07:00"), std::string::npos) << listed.output;
    EXPECT_NE(listed.output.find("Ride 3"), std::string::npos);
    EXPECT_EQ(listed.output.find("Ride 4"), std::string::npos);

    // A one-day window with the same `--from` and `--to` still includes that day, so it yields
    // Ride 3 alone.
    const Command json = tramor("list --from 2024-01-01 --to 2024-01-01 --json");
    EXPECT_NE(json.output.find("\"name\":\"Ride 3\",\"start\":\"2024-01-01T07:00:00Z\","
                               "\"points\":120"),
              std::string::npos)
        << json.output;

    const Command years = tramor("stats --by year");
    // Ride 1 and Ride 2 fall in the first year and Ride 3 and Ride 4 in the next, so the first
    // year's row counts 2.
    EXPECT_NE(years.output.find("2023             2"), std::string::npos) << years.output;

    const std::string out = dir.file("two.gpx");
    const Command exported = tramor("export 1 2 " + shellQuoted(out));
    ASSERT_EQ(exported.exitCode(), 0) << exported.output;
    const std::string text = TempDir::read(out);
    EXPECT_NE(text.find("<name>Ride 1</name>"), std::string::npos);
    EXPECT_NE(text.find("<name>Ride 2</name>"), std::string::npos);
    EXPECT_EQ(text.find("<name>Ride 3</name>"), std::string::npos);
    // Adding the exported file must report "added 0 tracks" right after the path and its ": ".
    // Both its tracks are already held. For example, a path of 20 characters puts the phrase at
    // offset 22.
    EXPECT_EQ(tramor("add " + shellQuoted(out)).output.find("added 0 tracks"), out.size() + 2);
}

TEST_F(LibraryCliTest, WrongCallsAndFilesThatAreNotALibrary) {
    struct Case {
        std::string arguments;
        int exitCode;
        std::string message;
    };
    const Case cases[] = {
        {"stats --by fortnight", 2, "--by takes week, month or year, not \"fortnight\""},
        {"list --from 2024-02-30", 2, "--from takes a date as YYYY-MM-DD, not \"2024-02-30\""},
        {"export 1 out.trk", 2, "cannot export tracks to out.trk"},
        {"export one out.gpx", 2, "\"one\" is not a track ID"},
        {"add", 2, "wrong arguments for tramor library add"},
        {"prune", 2, "expected: tramor library add, list, export, stats, rename or delete"},
        {"rename 1", 2, "wrong arguments for tramor library rename"},
        {"rename 1 A B", 2, "wrong arguments for tramor library rename"},
        {"rename x Name", 2, "\"x\" is not a track ID"},
        {"delete", 2, "wrong arguments for tramor library delete"},
        {"delete 0", 2, "\"0\" is not a track ID"},
        {"rename 7 Name", 1, "the library holds no track 7."},
        {"add " + shellQuoted(dir.write("notes.txt", "x")), 1, "is not a track file"},
        {"export 5 " + shellQuoted(dir.file("none.gpx")), 1, "the library holds no track 5."},
    };
    // Each case must fail with its own exit code and message. Code 2 is used for malformed calls
    // and code 1 for calls that are well formed but cannot be carried out.
    for (const Case& c : cases) {
        const Command command = tramor(c.arguments);
        EXPECT_EQ(command.exitCode(), c.exitCode) << c.arguments << "\n" << command.output;
        EXPECT_NE(command.output.find(c.message), std::string::npos) << command.output;
    }
    // The refused export of an unknown track must not leave an output file behind.
    EXPECT_FALSE(std::filesystem::exists(dir.file("none.gpx")));

    const std::string photos = "photo catalogue, not a library\n";
    // The fixture's path now points at a plain text file, so the next command opens something that
    // is not a library.
    library = dir.write("photos.db", photos);
    const Command refused = tramor("list");
    EXPECT_EQ(refused.exitCode(), 1);
    EXPECT_NE(refused.output.find("is damaged or is not a track library"), std::string::npos)
        << refused.output;
    EXPECT_NE(refused.output.find("Choose another file with --library."), std::string::npos);
    // The refused file must still hold exactly the bytes it had before.
    EXPECT_EQ(TempDir::read(library), photos);
}

// Renaming shows in the list; a delete naming one track the library does not
// hold deletes none of them.
TEST_F(LibraryCliTest, RenamesAndDeletesTracks) {
    ASSERT_EQ(tramor("add " + shellQuoted(writeRides(dir.file("rides.gpx"), 3, 30))).exitCode(), 0);

    // The new name holds double quotes. The JSON list must escape them as backslash-quote.
    const Command renamed = tramor("rename 2 " + shellQuoted("Lake loop \"east\""));
    ASSERT_EQ(renamed.exitCode(), 0) << renamed.output;
    Command listed = tramor("list --json");
    EXPECT_NE(listed.output.find("\"id\":2,\"name\":\"Lake loop \\\"east\\\"\""), std::string::npos)
        << listed.output;

    // Track 9 does not exist, so the whole delete is refused. Track 1 must still be listed
    // afterwards.
    const Command refused = tramor("delete 1 9");
    EXPECT_EQ(refused.exitCode(), 1);
    EXPECT_NE(refused.output.find("the library holds no track 9."), std::string::npos)
        << refused.output;
    EXPECT_NE(tramor("list").output.find("Ride 1"), std::string::npos);

    const Command deleted = tramor("delete 1 3");
    ASSERT_EQ(deleted.exitCode(), 0) << deleted.output;
    EXPECT_NE(deleted.output.find("deleted 2 tracks"), std::string::npos) << deleted.output;
    listed = tramor("list");
    EXPECT_EQ(listed.output.find("Ride 1"), std::string::npos) << listed.output;
    EXPECT_EQ(listed.output.find("Ride 3"), std::string::npos) << listed.output;
    EXPECT_NE(listed.output.find("Lake loop"), std::string::npos) << listed.output;
    // Deleted IDs are not reused, so renaming track 1 after its deletion fails with exit code 1.
    EXPECT_EQ(tramor("rename 1 Again").exitCode(), 1);
}

// Damage inside a table passes the open check; nothing is written into such
// a library, each write says why and how to save what can be read.
TEST_F(LibraryCliTest, ALibraryDamagedInsideATableIsNeverWrittenTo) {
    // 4 tracks of 3000 points make the library span many pages, so one page can be damaged without
    // touching the schema.
    ASSERT_EQ(tramor("add " + shellQuoted(writeRides(dir.file("rides.gpx"), 4, 3000))).exitCode(),
              0);
    std::string bytes = TempDir::read(library);
    ASSERT_GT(bytes.size(), 4u * 4096);
    // A page of the points' table, past the schema, filled with noise.
    const std::size_t page = (bytes.size() / 4096 - 1) * 4096;
    for (std::size_t i = 0; i < 4096; ++i) {
        bytes[page + i] = static_cast<char>((i * 37 + 11) % 251);
    }
    // The damaged bytes replace the library's contents. `bytes` stays the reference the later
    // writes must not change.
    std::ofstream(library, std::ios::binary | std::ios::trunc) << bytes;

    const std::vector<std::string> writes = {
        "add " + shellQuoted(writeRides(dir.file("more.gpx"), 1, 30)), "rename 1 Lake", "delete 2"};
    for (const std::string& write : writes) {
        SCOPED_TRACE(write);
        const Command refused = tramor(write);
        EXPECT_EQ(refused.exitCode(), 1) << refused.output;
        EXPECT_NE(refused.output.find(library + " is damaged ("), std::string::npos)
            << refused.output;
        EXPECT_NE(refused.output.find("nothing was written to it; it was left as it is. Export "
                                      "the tracks that can still be read"),
                  std::string::npos)
            << refused.output;
        // The file is compared byte for byte after every refused write, not only at the end.
        EXPECT_TRUE(TempDir::read(library) == bytes) << "the library changed";
    }
}

// A file that does not exist yet, such as a write-ahead log before any write, counts as size 0
// instead of throwing.
std::uintmax_t sizeOf(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

// An import killed while its tracks are being written: the library opens as
// it was before, sound, and takes the same file afterwards.
TEST_F(LibraryCliTest, AnImportKilledHalfWayLeavesTheLibraryAsItWas) {
    ASSERT_EQ(tramor("add " + shellQuoted(writeRides(dir.file("before.gpx"), 1, 60))).exitCode(),
              0);
    const std::string big = writeRides(dir.file("big.gpx"), 60, 10000);
    // The log's size before the import is the baseline that the polling loop measures growth
    // against.
    const std::uintmax_t walBefore = sizeOf(library + "-wal");

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The CLI is executed directly rather than through a shell, so `child` is the importer
        // itself and SIGKILL reaches it.
        execl(TRAMOR_CLI, TRAMOR_CLI, "library", "add", big.c_str(), "--library", library.c_str(),
              static_cast<char*>(nullptr));
        // This is reached only if exec fails. `_exit` leaves without running the parent's test
        // teardown in the child.
        _exit(127);
    }
    // Uncommitted pages spill into the write-ahead log once the cache is full.
    int status = 0;
    bool exited = false;
    // The loop polls every millisecond until the log has grown by 512 KiB (524288 bytes), which
    // shows the import is mid-write. If the child exits first, the loop stops and the test fails
    // below.
    while (sizeOf(library + "-wal") < walBefore + 512 * 1024) {
        if (waitpid(child, &status, WNOHANG) == child) {
            exited = true;
            break;
        }
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_FALSE(exited) << "the import ended before it could be killed";
    kill(child, SIGKILL);
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // This confirms the importer died from the signal and did not finish on its own.
    ASSERT_TRUE(WIFSIGNALED(status));

    // Opening after the kill must succeed with no error. The library must hold only the 60-point
    // track added before.
    auto opened = library::Library::open(library);
    ASSERT_EQ(opened.error, "");
    const auto listed = opened.library->list().value;
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].points, 60);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(library.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* check = nullptr;
    // SQLite's own integrity check returns a single row reading "ok" when the database is sound.
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);
    sqlite3_close(db);
    // The library is closed before the CLI opens the same file again.
    opened.library.reset();

    const Command again = tramor("add " + shellQuoted(big));
    // 60 tracks of 10000 points each, so 600000 points. None of the killed import's tracks may
    // have been kept.
    EXPECT_NE(again.output.find("added 60 tracks (600000 points)"), std::string::npos)
        << again.output;
}

}  // namespace
}  // namespace tramor
