// Reading whole files and saving through a temporary file, with the folders,
// devices, links and permissions a user's disk holds.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "files/file_io.h"
#include "support/temp_dir.h"

namespace tramor::files {
namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

class FileIoTest : public ::testing::Test {
  protected:
    // The names in the folder besides those the test made.
    std::vector<std::string> leftOver(const std::vector<std::string>& made) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(fs::path(dir.file("")))) {
            const std::string name = entry.path().filename().string();
            if (std::find(made.begin(), made.end(), name) == made.end()) {
                names.push_back(name);
            }
        }
        return names;
    }

    TempDir dir;
};

TEST_F(FileIoTest, WhatIsNotARegularFileIsRefusedNamingTheCause) {
    fs::create_directory(dir.file("folder.gpx"));
    ASSERT_EQ(::mkfifo(dir.file("pipe.gpx").c_str(), 0600), 0);
    const std::string sparse = dir.write("sparse.gpx", "");
    fs::resize_file(sparse, 2048);
    const struct {
        std::string path;
        bool exists;
        std::string says;
    } cases[] = {
        {dir.file("none.gpx"), false, ""},
        {dir.file("none/inside.gpx"), false, ""},
        {dir.file("folder.gpx"), true, "folder.gpx is a folder, not a file."},
        {dir.file("pipe.gpx"), true, "pipe.gpx is not a regular file"},
        {"/dev/zero", true, "/dev/zero is not a regular file"},
        {sparse, true, "sparse.gpx is too large (2048 bytes; at most 1024 bytes can be read)."},
    };
    for (const auto& c : cases) {
        const FileBytes read = readFileBytes(c.path, 1024);
        EXPECT_EQ(read.exists, c.exists) << c.path;
        EXPECT_NE(read.error.find(c.says), std::string::npos) << read.error;
        EXPECT_EQ(read.error.empty(), c.says.empty()) << read.error;
        EXPECT_TRUE(read.bytes.empty());
    }
    const FileBytes small = readFileBytes(dir.write("small.rte", "abc"), 3);
    EXPECT_TRUE(small.error.empty());
    EXPECT_EQ(std::string(small.bytes.begin(), small.bytes.end()), "abc");
}

TEST_F(FileIoTest, AFileThatCannotBeReadSaysPermissionDenied) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads every file";
    }
    const std::string path = dir.write("locked.gpx", "x");
    fs::permissions(path, fs::perms::none);
    const FileBytes read = readFileBytes(path, 10);
    EXPECT_TRUE(read.exists);
    EXPECT_EQ(read.error, path + " cannot be read: permission denied.");
}

TEST_F(FileIoTest, ALinkPlantedAtTheTemporaryNameIsNeverWrittenThrough) {
    const std::string victim = dir.write("victim", "someone else's");
    const std::string planted = dir.file(temporaryFileName("out.gpx", 0));
    fs::create_symlink(victim, planted);
    EXPECT_EQ(writeFileAtomically(dir.file("out.gpx"), "new"), "");
    EXPECT_EQ(TempDir::read(victim), "someone else's");
    EXPECT_EQ(TempDir::read(dir.file("out.gpx")), "new");
    EXPECT_TRUE(fs::is_symlink(planted));
    EXPECT_EQ(leftOver({"victim", "out.gpx", fs::path(planted).filename().string()}),
              std::vector<std::string>{});
}

TEST_F(FileIoTest, AReplacedFileKeepsItsPermissionsAndALinkIsWrittenThrough) {
    const std::string kept = dir.write("kept.gpx", "old");
    fs::permissions(kept, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(writeFileAtomically(kept, "new"), "");
    EXPECT_EQ(TempDir::read(kept), "new");
    EXPECT_EQ(fs::status(kept).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    fs::create_directory(dir.file("real"));
    const std::string real = dir.write("real/track.gpx", "old");
    fs::create_symlink("real/track.gpx", dir.file("link.gpx"));
    EXPECT_EQ(writeFileAtomically(dir.file("link.gpx"), "through"), "");
    EXPECT_TRUE(fs::is_symlink(dir.file("link.gpx")));
    EXPECT_EQ(TempDir::read(real), "through");
    EXPECT_EQ(leftOver({"kept.gpx", "real", "link.gpx"}), std::vector<std::string>{});
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("real")), {}), 1);
}

TEST_F(FileIoTest, ATargetThatCannotBeReplacedIsLeftAsItWasAndSaysWhy) {
    const std::string readOnly = dir.write("read-only.gpx", "old");
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read);
    fs::create_directory(dir.file("folder.gpx"));
    const struct {
        std::string path;
        std::string says;
    } cases[] = {
        {readOnly, "Cannot replace " + readOnly + ": the file is read-only."},
        {dir.file("folder.gpx"), "Cannot save " + dir.file("folder.gpx") + ": it is a folder."},
        {"/dev/null", "Cannot save /dev/null: it is not a regular file"},
        {dir.file("none/x.gpx"), "Cannot save " + dir.file("none/x.gpx") + ": No such file"},
    };
    for (const auto& c : cases) {
        const std::string error = writeFileAtomically(c.path, "new");
        EXPECT_EQ(error.rfind(c.says, 0), 0u) << error;
    }
    EXPECT_EQ(TempDir::read(readOnly), "old");
    EXPECT_TRUE(fs::is_empty(dir.file("folder.gpx")));
    EXPECT_EQ(leftOver({"read-only.gpx", "folder.gpx"}), std::vector<std::string>{});
}

TEST_F(FileIoTest, NamesNearTheLengthLimitStillSave) {
    const std::string name = std::string(250, 'n') + ".gpx";
    ASSERT_EQ(name.size(), 254u);
    EXPECT_LE(temporaryFileName(name, 99).size(), 255u);
    EXPECT_EQ(writeFileAtomically(dir.file(name), "long"), "");
    EXPECT_EQ(TempDir::read(dir.file(name)), "long");
    EXPECT_EQ(leftOver({name}), std::vector<std::string>{});
}

TEST_F(FileIoTest, AWriterThatGivesUpLeavesNothingBehind) {
    const std::string target = dir.write("kept.gpx", "old");
    const std::string error = writeFileAtomically(target, [](std::ostream& out) {
        out << std::string(200000, 'x');
        return false;
    });
    EXPECT_EQ(error, "");
    EXPECT_EQ(TempDir::read(target), "old");
    EXPECT_EQ(leftOver({"kept.gpx"}), std::vector<std::string>{});
}

}  // namespace
}  // namespace tramor::files
