/*
 * Tests for the Linux device layer and the system volume list, run against temporary directories
 * laid out like /sys/block, the settings folder and the devices folder. SysBlock builds the block
 * tree, and LinuxDeviceOs and SystemVolumes read it through the path given to their constructors.
 * The settings test sets XDG_CONFIG_HOME before reading and unsets it right after, so later tests
 * see the real environment.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "device_owner.h"
#include "os/linux_device_os.h"
#include "platform/system_volumes.h"
#include "support/temp_dir.h"

namespace tramor {
namespace {

using testing_support::TempDir;

// A /sys/block of its own: disks with their removable flag and SCSI generic node.
class SysBlock {
  public:
    // With an empty generic name the scsi_generic folder is still created but left empty, which is
    // how a disk without a generic node is modelled.
    void disk(const std::string& name, bool removable, const std::string& generic = "") {
        const auto folder = std::filesystem::path(dir.file("block")) / name;
        std::filesystem::create_directories(folder / "device" / "scsi_generic" / generic);
        dir.write("block/" + name + "/removable", removable ? "1\n" : "0\n");
    }
    std::string path() const { return dir.file("block"); }

    TempDir dir;
};

// Disks are created out of order, yet the list comes back sorted by name (fd0, mmcblk0, sda, sdb).
// sdb is reached through /dev/sg2, while disks without a generic node keep /dev/<name>.
TEST(LinuxDevices, DrivesAreTypedAndReachedThroughTheirGenericNode) {
    SysBlock sys;
    sys.disk("sdb", true, "sg2");
    sys.disk("sda", false, "sg0");
    sys.disk("fd0", true);
    sys.disk("mmcblk0", true);
    // No USB ids are passed, so only the block tree can yield devices.
    devlink::os::LinuxDeviceOs os({}, sys.path());
    const auto drives = os.listDrives();
    ASSERT_EQ(drives.size(), 4u);
    EXPECT_EQ(drives[0].name, "fd0");
    EXPECT_EQ(drives[0].type, devlink::os::DriveType::Floppy);
    EXPECT_EQ(drives[1].path, "/dev/mmcblk0");
    EXPECT_EQ(drives[1].type, devlink::os::DriveType::Removable);
    EXPECT_EQ(drives[2].type, devlink::os::DriveType::Fixed);
    EXPECT_EQ(drives[3].path, "/dev/sg2");
    EXPECT_EQ(drives[3].type, devlink::os::DriveType::Removable);
}

// With no ids and no readable block tree, nothing is found and opening a USB address gives the
// invalid handle.
TEST(LinuxDevices, WithoutListedIdsNoInterfaceIsFound) {
    devlink::os::LinuxDeviceOs os({}, "/nonexistent");
    EXPECT_FALSE(os.interfacePath(devlink::os::InterfaceClass::NormalMode, 0));
    EXPECT_TRUE(os.listDrives().empty());
    EXPECT_EQ(os.open("usb:1:2"), devlink::os::kInvalidHandle);
}

TEST(LinuxDevices, TheInterfaceIdsComeFromTheSettingsFile) {
    TempDir dir;
    std::filesystem::create_directories(dir.file("TramorApp/gpsapp"));
    // The lowercase key is still read, hex vendor:product pairs are split on commas with spaces
    // around them, and an empty value gives an empty list.
    dir.write("TramorApp/gpsapp/1.0",
              "[gpsapp]\nusbnormalmodeids = 1a2b:3c4d, 0005:0006\nUsbUpgradeModeIds=\n");
    // The settings file is looked up as TramorApp/gpsapp/1.0 under this folder.
    setenv("XDG_CONFIG_HOME", dir.file("").c_str(), 1);
    const devlink::os::UsbIdSettings ids = devlink::os::readUsbIdSettings();
    unsetenv("XDG_CONFIG_HOME");
    ASSERT_EQ(ids.normalMode.size(), 2u);
    EXPECT_EQ(ids.normalMode[0].vendor, 0x1a2b);
    EXPECT_EQ(ids.normalMode[1].product, 0x0006);
    EXPECT_TRUE(ids.upgradeMode.empty());
}

// The emulated drive comes last, after the mounted volumes, and is reported as FAT32 and
// removable.
TEST(SystemVolumes, RemovableMountsAndEmulatedDrivesAreListed) {
    SysBlock sys;
    sys.disk("sdb", true);
    sys.disk("sda", false);
    TempDir devices;
    std::filesystem::permissions(devices.file(""), std::filesystem::perms::owner_all);
    std::filesystem::create_directories(devices.file("drive/tramor0/GPSDATA"));
    std::filesystem::create_directories(devices.file("owners"));
    // The owner record carries this process's pid and the drive folder, which ties drive/tramor0
    // to a running owner.
    devices.write("owners/tramor0",
                  common::ownerRecordText({getpid(), "", {{"drive/tramor0", ""}}}));
    // write returns the path of the file it wrote, which SystemVolumes then reads as the mount
    // table. The \040 escape must come back as a space in the root, and the removable flag follows
    // sdb's removable file.
    const std::string mountInfo =
        sys.dir.write("mountinfo",
                      "22 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
                      "40 22 8:17 / /media/me/GPS\\040STICK rw - vfat /dev/sdb1 rw,fmask=0022\n"
                      "41 22 0:5 / /proc rw - proc proc rw\n");
    platform::SystemVolumes volumes(devices.file(""), mountInfo, sys.path());
    const auto list = volumes.list();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].fileSystem, "EXT4");
    EXPECT_FALSE(list[0].removable);
    EXPECT_EQ(list[1].root, "/media/me/GPS STICK");
    EXPECT_TRUE(list[1].removable);
    EXPECT_FALSE(list[2].removable);
    EXPECT_EQ(list[3].root, devices.file("drive/tramor0"));
    EXPECT_EQ(list[3].fileSystem, "FAT32");
    EXPECT_TRUE(list[3].removable);
}

}  // namespace
}  // namespace tramor
