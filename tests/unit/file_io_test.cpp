// Reading whole files and saving through a temporary file, with the folders,
// devices, links and permissions a user's disk holds.
#include <gtest/gtest.h>

#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "files/file_io.h"
#include "support/file_opens.h"
#include "support/ptys.h"
#include "support/temp_dir.h"

namespace tramor::files {
namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

constexpr uid_t kOtherUser = 65534;

// Runs `action` in a child process as a user other than root (root passes
// every permission check); its result is the child's exit status.
int asPlainUser(const std::function<bool()>& action) {
    // The child runs the action. Under root, the group is dropped before the user, because once
    // the uid is no longer root, setresgid would be refused; a user that is not root simply runs
    // the action as itself.
    const pid_t child = fork();
    if (child == 0) {
        const bool dropped =
            geteuid() != 0 || (setresgid(kOtherUser, kOtherUser, kOtherUser) == 0 &&
                               setresuid(kOtherUser, kOtherUser, kOtherUser) == 0);
        // _exit ends the child without running the exit handlers or flushing the stdio buffers it
        // copied from the test process. The status is 0 only if the drop and the action both
        // succeeded.
        _exit(dropped && action() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child that did not exit normally, for example one killed by a signal, gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class FileIoTest : public ::testing::Test {
  protected:
    // The names in the folder besides those the test made.
    std::vector<std::string> leftOver(const std::vector<std::string>& made) const {
        std::vector<std::string> names;
        // dir.file("") names the folder itself; any name left over is a temporary file a save did
        // not clean up.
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
    // The file is resized without writing, so it is 2048 bytes long, twice the 1024-byte limit
    // used below.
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
        // The error is empty exactly when no text is expected. A missing file, even one inside a
        // missing folder, gives exists false and no error.
        EXPECT_EQ(read.error.empty(), c.says.empty()) << read.error;
        EXPECT_TRUE(read.bytes.empty());
    }
    // A file exactly at its limit (3 bytes with a limit of 3) is read whole.
    const FileBytes small = readFileBytes(dir.write("small.rte", "abc"), 3);
    EXPECT_TRUE(small.error.empty());
    EXPECT_EQ(std::string(small.bytes.begin(), small.bytes.end()), "abc");
}

// A name made to point at a pipe or a terminal: opening one may already do
// something (wait for a writer, toggle modem lines, become the controlling
// terminal), so the reader looks before it opens.
TEST_F(FileIoTest, WhatIsNotARegularFileIsNeverOpened) {
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    std::vector<std::string> targets = {dir.file("pipe")};
    int master = -1;
    int slave = -1;
    // A terminal is added only where ptys are available; ttyname gives the path of the slave side.
    if (testing_support::havePtys() && openpty(&master, &slave, nullptr, nullptr, nullptr) == 0) {
        targets.push_back(ttyname(slave));
    }
    for (const std::string& target : targets) {
        const std::string named = dir.file("named.gpx");
        // The link is made again for each target, so the previous target's link is removed first.
        fs::remove(named);
        fs::create_symlink(target, named);
        FileBytes read;
        const auto opened = testing_support::openedDuring(
            target, [&read, &named] { read = readFileBytes(named, 1024); });
        // An empty result means the helper could not watch the target, so the test is skipped
        // rather than failed.
        if (!opened) {
            GTEST_SKIP() << "cannot watch " << target;
        }
        EXPECT_FALSE(*opened) << target;
        EXPECT_NE(read.error.find("is not a regular file"), std::string::npos) << read.error;
    }
    // When no pty was made, both descriptors are still -1, and close fails with EBADF and nothing
    // else.
    close(master);
    close(slave);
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
    // A link to the victim sits at the name of the first temporary candidate, index 0.
    const std::string planted = dir.file(temporaryFileName("out.gpx", 0));
    fs::create_symlink(victim, planted);
    EXPECT_EQ(writeFileAtomically(dir.file("out.gpx"), "new"), "");
    EXPECT_EQ(TempDir::read(victim), "someone else's");
    EXPECT_EQ(TempDir::read(dir.file("out.gpx")), "new");
    // The save went another way: the victim is unchanged, the planted link is still a link, and no
    // other temporary file is left.
    EXPECT_TRUE(fs::is_symlink(planted));
    EXPECT_EQ(leftOver({"victim", "out.gpx", fs::path(planted).filename().string()}),
              std::vector<std::string>{});
}

TEST_F(FileIoTest, AReplacedFileKeepsItsPermissionsAndALinkIsWrittenThrough) {
    const std::string kept = dir.write("kept.gpx", "old");
    // Mode 0640, which the replaced file must keep.
    fs::permissions(kept, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(writeFileAtomically(kept, "new"), "");
    EXPECT_EQ(TempDir::read(kept), "new");
    EXPECT_EQ(fs::status(kept).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    fs::create_directory(dir.file("real"));
    const std::string real = dir.write("real/track.gpx", "old");
    // The link is relative, so it is resolved from the folder that holds it.
    fs::create_symlink("real/track.gpx", dir.file("link.gpx"));
    EXPECT_EQ(writeFileAtomically(dir.file("link.gpx"), "through"), "");
    EXPECT_TRUE(fs::is_symlink(dir.file("link.gpx")));
    EXPECT_EQ(TempDir::read(real), "through");
    EXPECT_EQ(leftOver({"kept.gpx", "real", "link.gpx"}), std::vector<std::string>{});
    // The file in real is replaced through the link, and real holds one entry, so no temporary
    // file is left there either.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("real")), {}), 1);
}

// Saving through a link in a shared folder (sticky, open to all, like /tmp):
// a link another user planted there must not make the save replace a file of
// this user's elsewhere, and a link to nothing must not create a file.
struct LinkCase {
    const char* name;
    // Set when the link is given to kOtherUser with lchown.
    bool linkOfAnotherUser;
    // Set when the shared folder is given to kOtherUser.
    bool folderOfAnotherUser;
    // Set when the link points at a path in private that is never created.
    bool dangling;
    std::string says;  // empty: written through
};

class SharedFolderLinkTest : public FileIoTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(SharedFolderLinkTest, OnlyLinksOfThisUserOrTheFolderOwnerAreWrittenThrough) {
    const LinkCase& link = GetParam();
    // Giving a link or a folder to another user needs root, so those cases are skipped otherwise.
    if ((link.linkOfAnotherUser || link.folderOfAnotherUser) && geteuid() != 0) {
        GTEST_SKIP() << "making a link of another user needs root";
    }
    fs::create_directory(dir.file("private"));
    fs::create_directory(dir.file("shared"));
    // 01777 is writable by all with the sticky bit set.
    ASSERT_EQ(chmod(dir.file("shared").c_str(), 01777), 0);
    if (link.folderOfAnotherUser) {
        ASSERT_EQ(chown(dir.file("shared").c_str(), kOtherUser, kOtherUser), 0);
    }
    const std::string victim =
        link.dangling ? dir.file("private/none.gpx") : dir.write("private/p.gpx", "precious");
    const std::string planted = dir.file("shared/out.gpx");
    fs::create_symlink(victim, planted);
    if (link.linkOfAnotherUser) {
        ASSERT_EQ(lchown(planted.c_str(), kOtherUser, kOtherUser), 0);
    }

    const std::string error = writeFileAtomically(planted, "new");
    if (link.says.empty()) {
        EXPECT_EQ(error, "");
        EXPECT_EQ(TempDir::read(victim), "new");
    } else {
        EXPECT_EQ(error, "Cannot save " + planted + ": " + link.says);
        if (!link.dangling) {
            EXPECT_EQ(TempDir::read(victim), "precious");
        }
    }
    EXPECT_TRUE(fs::is_symlink(planted));
    // Only the link is left in shared, so no temporary file stays behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("shared")), {}), 1);
    // Nothing was created where a link to nothing pointed.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("private")), {}),
              link.dangling ? 0 : 1);
}

// Another user's link is refused whether or not it points anywhere. A link of this user, or of the
// user who owns the folder, is written through. A dangling link of this user is refused.
INSTANTIATE_TEST_SUITE_P(
    Links, SharedFolderLinkTest,
    ::testing::Values(LinkCase{"OfAnotherUser", true, false, false,
                               "it is a link that another user made in a shared folder."},
                      LinkCase{"OfAnotherUserToNothing", true, false, true,
                               "it is a link that another user made in a shared folder."},
                      LinkCase{"OfThisUser", false, false, false, ""},
                      LinkCase{"OfTheFolderOwner", true, true, false, ""},
                      LinkCase{"ToNothing", false, false, true,
                               "it is a link to a file that does not exist."}),
    [](const auto& info) { return std::string(info.param.name); });

// Until its content is complete the temporary file is this user's alone;
// then it takes the mode the saved file is to have.
TEST_F(FileIoTest, TheTemporaryFileIsPrivateUntilItIsComplete) {
    const std::string kept = dir.write("kept.gpx", "old");
    fs::permissions(kept, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
    // With umask 027, a new file gets 0666 & ~027 = 0640, while a replaced file keeps the target's
    // 0644.
    const mode_t savedMask = umask(027);
    for (const auto& [name, finalMode] : {std::pair<std::string, mode_t>{"kept.gpx", 0644},
                                          std::pair<std::string, mode_t>{"new.gpx", 0640}}) {
        mode_t whileWriting = 0;
        const std::string error =
            writeFileAtomically(dir.file(name), [&, name = name](std::ostream& out) {
                struct stat status {};
                ::stat(dir.file(temporaryFileName(name, 0)).c_str(), &status);
                whileWriting = status.st_mode & 07777;
                out << "content";
                return true;
            });
        EXPECT_EQ(error, "");
        EXPECT_EQ(whileWriting, 0600u) << name;
        struct stat status {};
        EXPECT_EQ(::stat(dir.file(name).c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, finalMode) << name;
    }
    // The umask is a process-wide setting, so the old value is restored for later tests.
    umask(savedMask);
}

// A folder that may be written but not read (a drop folder) cannot be synced
// after the rename; the file itself is on disk, so the save counts as done.
TEST_F(FileIoTest, AFolderThatCannotBeSyncedStillSaves) {
    const std::string drop = dir.file("drop");
    fs::create_directory(drop);
    // The temp folder is made 0755 so that the plain user can reach drop through it.
    ASSERT_EQ(chmod(dir.file("").c_str(), 0755), 0);
    // Under root, drop is given to kOtherUser, which is the user asPlainUser becomes; otherwise
    // the current user keeps it.
    ASSERT_EQ(chown(drop.c_str(), geteuid() == 0 ? kOtherUser : geteuid(), -1), 0);
    // 0300 gives write and search but not read, so the folder can take the file but cannot be
    // opened for syncing.
    ASSERT_EQ(chmod(drop.c_str(), 0300), 0);
    const std::string target = drop + "/out.gpx";
    EXPECT_EQ(asPlainUser([&target] { return writeFileAtomically(target, "saved").empty(); }), 0);
    EXPECT_EQ(TempDir::read(target), "saved");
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
        // rfind(says, 0) == 0 checks only the start of the message, so the system's own words,
        // such as the rest of "No such file or directory", may follow.
        EXPECT_EQ(error.rfind(c.says, 0), 0u) << error;
    }
    EXPECT_EQ(TempDir::read(readOnly), "old");
    EXPECT_TRUE(fs::is_empty(dir.file("folder.gpx")));
    // No failed save left a temporary file behind.
    EXPECT_EQ(leftOver({"read-only.gpx", "folder.gpx"}), std::vector<std::string>{});
}

TEST_F(FileIoTest, NamesNearTheLengthLimitStillSave) {
    const std::string name = std::string(250, 'n') + ".gpx";
    ASSERT_EQ(name.size(), 254u);
    // Even the temporary name for index 99 must fit in 255 bytes, the usual limit for one file
    // name, although the target's name alone is already 254 bytes.
    EXPECT_LE(temporaryFileName(name, 99).size(), 255u);
    EXPECT_EQ(writeFileAtomically(dir.file(name), "long"), "");
    EXPECT_EQ(TempDir::read(dir.file(name)), "long");
    EXPECT_EQ(leftOver({name}), std::vector<std::string>{});
}

TEST_F(FileIoTest, AWriterThatGivesUpLeavesNothingBehind) {
    const std::string target = dir.write("kept.gpx", "old");
    // The writer puts 200000 bytes into the stream and then returns false.
    const std::string error = writeFileAtomically(target, [](std::ostream& out) {
        out << std::string(200000, 'x');
        return false;
    });
    // Giving up is not an error: the save returns no message, the target keeps "old", and the
    // temporary file is removed.
    EXPECT_EQ(error, "");
    EXPECT_EQ(TempDir::read(target), "old");
    EXPECT_EQ(leftOver({"kept.gpx"}), std::vector<std::string>{});
}

}  // namespace
}  // namespace tramor::files
