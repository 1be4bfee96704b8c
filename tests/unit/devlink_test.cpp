/*
 * Tests CUsbComm against a FakeDeviceOs that records the commands, probes, interface queries,
 * handles and channels it is asked for. Each test gets a new CUsbComm that owns the fake, and the
 * fixture keeps a plain pointer to the fake so the test can look inside it. The usual order is
 * Reinitialize to scan drives and interfaces into the slot table, then InitUsbHandle to open what
 * was found, then Read, Write or Erase on a slot index. The cases cover how transfers are split
 * into commands, the bytes of the command wrapper, argument checks, which drives get registered,
 * the 16-slot limit, when interface scanning stops, USB channels, rescans and Release.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "os/doubles/fake_device_os.h"
#include "usb_comm.h"

namespace tramor::devlink {
namespace {

using os::DriveType;
using os::FakeDeviceOs;
using os::InterfaceClass;

// Reads the four command bytes after the first two as a little-endian value, so the bytes 0, 0,
// 0x37, 0 give 0x370000. The top byte is widened before its shift of 24 because a byte of 0x80 or
// more, promoted to int, would overflow.
std::uint32_t addressOf(const CommandWrapper& wrapper) {
    const std::uint8_t* at = commandBytes(wrapper) + 2;
    return at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

class DevlinkTest : public ::testing::Test {
  protected:
    // The pointer to the fake is taken before the unique_ptr is moved into CUsbComm, and it stays
    // usable for as long as comm owns the fake.
    DevlinkTest() {
        auto owned = std::make_unique<FakeDeviceOs>();
        fake = owned.get();
        comm = new CUsbComm(std::move(owned));
    }
    // A test that calls Release itself sets comm to null, so the fixture does not release it a
    // second time.
    ~DevlinkTest() override {
        if (comm != nullptr) {
            comm->Release();
        }
    }

    // Drive i is named "sd" plus the letter 'b'+i and uses path /dev/sg(i+1), so a count of 2 adds
    // sdb at /dev/sg1 and sdc at /dev/sg2.
    void addDrives(int count) {
        for (int i = 0; i < count; ++i) {
            fake->drives.push_back({"sd" + std::string(1, static_cast<char>('b' + i)),
                                    DriveType::Removable, "/dev/sg" + std::to_string(i + 1)});
        }
    }
    // One device found and opened; the commands sent so far are forgotten.
    void openOneDevice() {
        addDrives(1);
        ASSERT_EQ(comm->Reinitialize(), 1);
        ASSERT_EQ(comm->InitUsbHandle(), 1);
        // The scan's own probe commands would otherwise be the first entries, so only the commands
        // the test sends are left.
        fake->commands.clear();
    }
    // Each entry is the data length that a sent wrapper declares, kept in the order the commands
    // went out.
    std::vector<std::uint16_t> commandCounts() const {
        std::vector<std::uint16_t> counts;
        for (const auto& sent : fake->commands) {
            counts.push_back(static_cast<std::uint16_t>(dataLength(sent.wrapper)));
        }
        return counts;
    }

    FakeDeviceOs* fake = nullptr;
    CUsbComm* comm = nullptr;
};

// An empty counts list means Read must fail and send no command.
struct ChunkCase {
    std::uint32_t length;
    std::vector<std::uint16_t> counts;
};

class DevlinkChunkTest : public DevlinkTest, public ::testing::WithParamInterface<ChunkCase> {};

TEST_P(DevlinkChunkTest, TransfersSplitIntoCommandsOfAtMost16384Bytes) {
    openOneDevice();
    const ChunkCase& c = GetParam();
    // At 0x10000 bytes the buffer fits every case's length.
    std::vector<std::uint8_t> buffer(0x10000);
    const std::int32_t expected = c.counts.empty() ? 0 : 1;
    // The length is cut to 16 bits, so the 0x10000 case asks for 0 bytes, exactly like the 0 case,
    // and both expect a result of 0 with no commands.
    EXPECT_EQ(comm->Read(0, 0x370000, buffer.data(), static_cast<std::uint16_t>(c.length)),
              expected);
    EXPECT_EQ(commandCounts(), c.counts);
    for (std::size_t i = 0; i < fake->commands.size(); ++i) {
        // Each command starts 0x4000 bytes after the one before it, so the fourth command of the
        // 65535 case is at 0x37C000.
        EXPECT_EQ(addressOf(fake->commands[i].wrapper), 0x370000 + 0x4000 * i);
    }
    if (!c.counts.empty()) {
        // The buffer's last byte must hold what the fake answers for that address, so the final
        // chunk's reply lands at its own offset in the buffer.
        EXPECT_EQ(buffer[c.length - 1], fake->reply(0x370000 + c.length - 1));
    }
}

// 16385 bytes split as 16384 + 1, and 65535 bytes as three commands of 16384 plus 16383. The
// lambda names each case after its length, for example "16385Bytes".
INSTANTIATE_TEST_SUITE_P(Lengths, DevlinkChunkTest,
                         ::testing::Values(ChunkCase{16384, {16384}}, ChunkCase{16385, {16384, 1}},
                                           ChunkCase{65535, {16384, 16384, 16384, 16383}},
                                           ChunkCase{0x10000, {}}, ChunkCase{0, {}}),
                         [](const auto& info) {
                             return std::to_string(info.param.length) + "Bytes";
                         });

TEST_F(DevlinkTest, AFailingCommandEndsTheWriteAndTheRestIsNotSent) {
    openOneDevice();
    // 40000 bytes would take three commands (16384, 16384 and 7232), and the fake is told to fail
    // the second one.
    fake->failCommand = 2;
    std::vector<std::uint8_t> data(40000, 0x5A);
    EXPECT_EQ(comm->Write(0, 0x320000, data.data(), 40000), 0);
    // Only two commands were recorded: once the second failed, Write returned 0 without sending
    // the third.
    ASSERT_EQ(fake->commands.size(), 2u);
    // The first command carried the first 16384 bytes of the data.
    EXPECT_EQ(fake->commands[0].dataOut, std::vector<std::uint8_t>(16384, 0x5A));
}

TEST_F(DevlinkTest, CommandsCarryTheWrapperOfTheDevice) {
    openOneDevice();
    std::vector<std::uint8_t> buffer(16384);
    ASSERT_EQ(comm->Read(0, 0x370000, buffer.data(), 16384), 1);
    ASSERT_EQ(comm->Erase(0, 0x340000), 1);
    const CommandWrapper& read = fake->commands[0].wrapper;
    EXPECT_EQ(std::vector<std::uint8_t>(read.begin(), read.begin() + 4),
              (std::vector<std::uint8_t>{'U', 'S', 'B', 'C'}));
    // The wrapper is pinned byte for byte from offset 12 to its end; the address 0x370000 sits in
    // it in little-endian order.
    EXPECT_EQ(std::vector<std::uint8_t>(read.begin() + 12, read.end()),
              (std::vector<std::uint8_t>{0x80, 0, 16, 0xF2, 0, 0, 0, 0x37, 0, 0, 0, 0x40, 0, 0, 0,
                                         0, 0, 0, 0}));
    EXPECT_EQ(dataLength(read), 16384u);
    const CommandWrapper& erase = fake->commands[1].wrapper;
    // An erase declares no data, and its address comes out of the same place a read's does.
    EXPECT_EQ(dataLength(erase), 0u);
    EXPECT_EQ(erase[12], 0x00);
    EXPECT_EQ(commandBytes(erase)[0], 0xF0);
    EXPECT_EQ(addressOf(erase), 0x340000u);
}

TEST_F(DevlinkTest, CommandsNeedAnOpenDeviceAndASlotIndex) {
    addDrives(1);
    // Before any scan the table holds no device.
    EXPECT_EQ(comm->GetConnectCount(), 0);
    ASSERT_EQ(comm->Reinitialize(), 1);
    fake->commands.clear();
    std::uint8_t buffer[16] = {};
    // Reinitialize alone has not opened the slot, so Read fails.
    EXPECT_EQ(comm->Read(0, 0x310000, buffer, 16), 0);
    comm->InitUsbHandle();
    // -1 and 16 lie outside the 16 slots, and slot 1 is empty because only one drive exists.
    for (std::int32_t device : {-1, 16, 1}) {
        EXPECT_EQ(comm->Erase(device, 0x320000), 0) << device;
    }
    EXPECT_EQ(comm->Read(0, 0x310000, nullptr, 16), 0);
    // None of the refused calls, including the one with a null buffer, sent a command.
    EXPECT_TRUE(fake->commands.empty());
}

TEST_F(DevlinkTest, NoDeviceMeansNoCount) {
    // With no drives and no interfaces, the scan reports 0.
    EXPECT_EQ(comm->Reinitialize(), 0);
    EXPECT_EQ(comm->GetConnectCount(), 0);
}

TEST_F(DevlinkTest, OnlyRemovableDrivesThatAnswerExactlyAreRegistered) {
    fake->drives = {
        {"fd0", DriveType::Floppy, "/dev/fd0"},    {"sda", DriveType::Fixed, "/dev/sg0"},
        {"nbd0", DriveType::Remote, "/dev/nbd0"},  {"sdb", DriveType::Removable, "/dev/sg1"},
        {"sdc", DriveType::Removable, "/dev/sg2"}, {"sdd", DriveType::Removable, "/dev/sg3"},
        {"sde", DriveType::Removable, "/dev/sg4"}};
    // Only /dev/sg3 keeps the fake's own answer, and it is the only drive registered. The answers
    // set here, which differ from it only in letter case or in the last letter, count as wrong.
    fake->identification["/dev/sg1"] = "zephirausbd";
    fake->unopenable.insert("/dev/sg2");
    fake->identification["/dev/sg4"] = "ZEPHIRAUSBX";
    EXPECT_EQ(comm->Reinitialize(), 1);
    ASSERT_EQ(comm->GetConnectCount(), 1);
    EXPECT_STREQ(comm->slot(0).path.data(), "/dev/sg3");
    EXPECT_EQ(comm->slot(0).isInterface, 0);
    std::vector<std::string> probed;
    for (const auto& sent : fake->commands) {
        probed.push_back(sent.path);
    }
    // Probes reach only removable drives that could be opened: sg2 could not be opened, and the
    // floppy, fixed and remote drives are never probed.
    EXPECT_EQ(probed, (std::vector<std::string>{"/dev/sg1", "/dev/sg3", "/dev/sg4"}));
}

TEST_F(DevlinkTest, SixteenDrivesFillTheTableWithoutAskingForInterfaces) {
    addDrives(18);
    EXPECT_EQ(comm->Reinitialize(), 1);
    // Of the 18 drives, the first 16 fill the table in order. Once it is full, no interface is
    // queried at all.
    EXPECT_EQ(comm->GetConnectCount(), 16);
    EXPECT_STREQ(comm->slot(15).path.data(), "/dev/sg16");
    EXPECT_TRUE(fake->interfaceQueries.empty());
}

TEST_F(DevlinkTest, InterfaceLoopsEndAtTheEighthMissInARow) {
    fake->upgradeInterfaces = {{0, "usb:1:4"}, {1, "usb:1:5"}};
    fake->normalInterfaces = {{5, "usb:2:7"}};
    EXPECT_EQ(comm->Reinitialize(), 1);
    ASSERT_EQ(comm->GetConnectCount(), 3);
    std::vector<int> upgradeIndexes;
    std::vector<int> normalIndexes;
    for (const auto& [interfaceClass, index] : fake->interfaceQueries) {
        (interfaceClass == InterfaceClass::UpgradeMode ? upgradeIndexes : normalIndexes)
            .push_back(index);
    }
    // Upgrade interfaces exist at 0 and 1, and the misses at 2 through 9 make eight in a row, so
    // querying stops after index 9.
    EXPECT_EQ(upgradeIndexes, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // Normal mode: 5 misses (0 to 4) are fewer than eight, a hit at 5, then eight misses (6 to
    // 13), which makes 14 queries.
    EXPECT_EQ(normalIndexes.size(), 14u);
    // Upgrade-mode slots are filled first and normal ones after them. Interfaces are registered
    // without any probe command.
    EXPECT_EQ(comm->slot(1).upgradeMode, 1);
    EXPECT_STREQ(comm->slot(2).path.data(), "usb:2:7");
    EXPECT_EQ(comm->slot(2).upgradeMode, 0);
    EXPECT_EQ(comm->slot(2).isInterface, 1);
    EXPECT_TRUE(fake->commands.empty());
}

TEST_F(DevlinkTest, NormalModeDevicesGetAChannelAndKeepWorkingWithoutTheUsbLibrary) {
    fake->upgradeInterfaces = {{0, "usb:1:4"}};
    fake->normalInterfaces = {{0, "usb:2:7"}, {1, "usb:2:8"}};
    fake->usbLibraryPresent = false;
    comm->Reinitialize();
    ::testing::internal::CaptureStderr();
    // The missing library is reported on stderr, but InitUsbHandle still returns 1.
    EXPECT_EQ(comm->InitUsbHandle(), 1);
    const std::string reported = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(fake->libraryLoads, 2);
    EXPECT_NE(reported.find("Failed to load"), std::string::npos);
    EXPECT_EQ(comm->GetConnectCount(), 3);
    // Slot 1, a normal-mode interface, has no channel, yet a Read on it still succeeds.
    EXPECT_EQ(comm->slot(1).usbChannel, nullptr);
    std::uint8_t byte = 0;
    EXPECT_EQ(comm->Read(1, 0x310000, &byte, 1), 1);

    fake->usbLibraryPresent = true;
    comm->Reinitialize();
    comm->InitUsbHandle();
    ASSERT_NE(comm->slot(1).usbChannel, nullptr);
    EXPECT_EQ(comm->slot(1).usbChannel->ready, 1);
    // With the library present, each of the two normal-mode interfaces gets a ready channel, while
    // the upgrade-mode slot 0 gets none.
    EXPECT_EQ(comm->slot(0).usbChannel, nullptr);
    EXPECT_EQ(fake->openChannels.size(), 2u);
}

TEST_F(DevlinkTest, ARescanGivesUpTheHandlesOfSlotsItEmptiesOrFillsAnew) {
    addDrives(2);
    fake->normalInterfaces = {{0, "usb:2:7"}};
    comm->Reinitialize();
    comm->InitUsbHandle();
    // Two drives plus one interface give three open handles.
    EXPECT_EQ(fake->openHandles.size(), 3u);
    fake->drives.pop_back();
    EXPECT_EQ(comm->Reinitialize(), 1);
    EXPECT_EQ(comm->GetConnectCount(), 2);
    // The rescan closes every handle and channel, including those of slots it fills again, and
    // InitUsbHandle then reopens the two that are left.
    EXPECT_TRUE(fake->openHandles.empty());
    EXPECT_TRUE(fake->openChannels.empty());
    // The emptied third slot has an empty path and an invalid handle.
    EXPECT_EQ(comm->slot(2).path[0], '\0');
    EXPECT_EQ(comm->slot(2).handle, os::kInvalidHandle);
    comm->InitUsbHandle();
    EXPECT_EQ(fake->openHandles.size(), 2u);
}

TEST_F(DevlinkTest, ReleaseClosesEveryHandleAndChannel) {
    addDrives(1);
    fake->normalInterfaces = {{0, "usb:2:7"}};
    comm->Reinitialize();
    comm->InitUsbHandle();
    ASSERT_EQ(fake->openHandles.size(), 2u);
    // 99 is a starting value that shows whether the callback ran when comm gave up the fake.
    std::size_t handlesAtTheEnd = 99;
    std::size_t channelsAtTheEnd = 99;
    fake->onDestroy = [&](const FakeDeviceOs& os) {
        handlesAtTheEnd = os.openHandles.size();
        channelsAtTheEnd = os.openChannels.size();
    };
    comm->Release();
    // Cleared so that the fixture's destructor does not call Release again.
    comm = nullptr;
    EXPECT_EQ(handlesAtTheEnd, 0u);
    EXPECT_EQ(channelsAtTheEnd, 0u);
}

}  // namespace
}  // namespace tramor::devlink
