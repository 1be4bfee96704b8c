/*
 * Checks the serial exchange with the device, which moves only on fm.timerCommRead ticks. A button
 * sends a $POEM sentence at 9600 baud. A reply of the expected length and number moves the link
 * into a block transfer at 115200 baud, where 1024-byte blocks go into or out of
 * fm.process.DeviceBuffer. The fake port records each write with its baud rate, and bytes fed to
 * it are read at the next tick. Silence is counted in idle ticks; when the count runs out the link
 * is reset, which the tests see as an ESC among the writes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/device_content.h"
#include "fixtures/logger_dump_writer.h"
#include "support/progress_positions.h"
#include "testing/form_harness.h"

namespace tramor {
namespace {

using Bytes = std::vector<std::uint8_t>;

// STX opens a block, EOT ends a transfer, and ACK and NAK accept or refuse. CAN is sent at the end
// of a download and when an upload is broken off, and ESC marks a link reset.
constexpr std::uint8_t kStx = 0x02;
constexpr std::uint8_t kEot = 0x04;
constexpr std::uint8_t kAck = 0x06;
constexpr std::uint8_t kNak = 0x15;
constexpr std::uint8_t kCan = 0x18;
constexpr std::uint8_t kEsc = 0x1B;

// A reply line padded after its "*" to the length the program expects.
std::string reply(const std::string& body, std::size_t length) {
    std::string line = "$" + body;
    // The padding makes the whole line, CR LF included, exactly `length` bytes: body "POEM200,1*"
    // with 16 gives "$POEM200,1*", three spaces and CR LF. `length` must be at least the body size
    // plus 3.
    line.append(length - 2 - line.size(), ' ');
    return line + "\r\n";
}

// A 1029-byte block as the device sends it.
Bytes deviceBlock(std::uint8_t number, const Bytes& data) {
    // The header is STX, the block number and 255 minus it. Shorter data is padded with zeros to
    // 1024, and two fixed trailing bytes follow, 1029 bytes in all.
    Bytes block{kStx, number, static_cast<std::uint8_t>(255 - number)};
    block.insert(block.end(), data.begin(), data.end());
    block.resize(3 + 1024, 0);
    block.push_back(0x12);
    block.push_back(0x34);
    return block;
}

class SerialLinkTest : public ::testing::Test, protected testing::FormHarness {
  protected:
    SerialLinkTest() {
        std::vector<std::string> lines(113);
        // Entries 100 and 101 of the language lines supply the caption and the no-port text of the
        // messages.
        lines[100] = "caption";
        lines[101] = "not connected";
        fm.memoLanguage.setLines(lines);
        // With one port listed, the buttons open /dev/ttyUSB0.
        serialPorts.ports["\\Device\\Silabser0"] = "/dev/ttyUSB0";
        // 0x81 is the link state under which the POI page keeps at most 30 POIs.
        fm.process.linkState = 0x81;
    }

    void tick(int count = 1) {
        for (int i = 0; i < count; ++i) {
            // Each tick is one pass of the read timer, the only way the exchange moves on in these
            // tests.
            fm.timerCommRead.fire();
        }
    }
    // A download started and acknowledged: the program has sent its "C".
    void startDownload(form::Button& button, const std::string& ack) {
        button.click();
        // The acknowledged reply is padded to the length the button just set, and one tick must
        // reach phase 1. The writes are then cleared, so later checks see only what follows the
        // "C".
        port.feed(
            reply("POEM200," + ack + "*", static_cast<std::size_t>(fm.serialLink.replyLength)));
        tick();
        ASSERT_EQ(fm.serialLink.linkPhase, 1);
        port.written.clear();
    }
    bool wasReset() const {
        // Any ESC among the writes counts as a reset of the link.
        const Bytes all = port.allWritten();
        return std::find(all.begin(), all.end(), kEsc) != all.end();
    }
    std::vector<int> positionsDuring(const std::function<void()>& work) {
        // Records every position the loading bar takes while work runs.
        return testing_support::positionsDuring(fm.pbarLoading, work);
    }
};

// A button name, the sentence it must send, the reply length it then expects, and the kind stored
// as the read timer's tag.
struct SentenceCase {
    const char* button;
    const char* sentence;
    int replyLength;
    std::int32_t kind;
};

class SentenceTest : public SerialLinkTest, public ::testing::WithParamInterface<SentenceCase> {};

TEST_P(SentenceTest, EachButtonSendsItsSentenceAt9600) {
    auto* button = dynamic_cast<form::Button*>(fm.findComponent(GetParam().button));
    ASSERT_NE(button, nullptr);
    button->click();
    ASSERT_FALSE(port.written.empty());
    const std::string sentence = GetParam().sentence;
    EXPECT_EQ(port.written[0].bytes, Bytes(sentence.begin(), sentence.end()));
    EXPECT_EQ(port.written[0].baud, 9600);
    EXPECT_EQ(port.portName, "/dev/ttyUSB0");
    // The click sets both the reply length and the kind before any reply comes.
    EXPECT_EQ(fm.serialLink.replyLength, GetParam().replyLength);
    EXPECT_EQ(fm.timerCommRead.tag(), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(
    Sentences, SentenceTest,
    ::testing::Values(SentenceCase{"btnDownloadFrTramor", "$POEM12,14*\r\n", 16, 0},
                      SentenceCase{"btnLoadTrack", "$POEM12,14*\r\n", 16, 0},
                      SentenceCase{"btnLoadPlan", "$POEM12,12*\r\n", 17, 3},
                      SentenceCase{"btnLoadPOI", "$POEM12,2*\r\n", 17, 4},
                      SentenceCase{"btnStorePlan", "$POEM12,11*\r\n", 20, 6},
                      SentenceCase{"btnStorePoi", "$POEM12,4*\r\n", 16, 5},
                      SentenceCase{"btnDownloadTramor", "$POEM14,0*\r\n", 34, 1},
                      SentenceCase{"btnLogger", "$POEM06*\r\n", 54, 2}),
    [](const auto& info) { return std::string(info.param.button); });

TEST_F(SerialLinkTest, WithoutAPortTheButtonSaysSoOnceAndSendsNothing) {
    // With no port listed, one message built from the language lines appears, nothing is written,
    // and the buttons stay enabled.
    serialPorts.ports.clear();
    fm.btnLoadPOI.click();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "not connected");
    EXPECT_EQ(dialogs.messages[0].caption, "caption");
    EXPECT_TRUE(port.written.empty());
    EXPECT_TRUE(fm.btnLoadPlan.enabled());
}

// Without a port the bar of a serial start that failed is taken down at the
// next tick, but a bar that shows other work (the start-up check) stays
// through every tick and idle reset.
TEST_F(SerialLinkTest, WithoutAPortOnlyTheSerialExchangesBarIsTakenDown) {
    serialPorts.ports.clear();
    fm.btnLoadPOI.click();
    ASSERT_TRUE(fm.pbarLoading.visible());
    tick();
    EXPECT_FALSE(fm.pbarLoading.visible());

    fm.pbarLoading.setPosition(120);
    fm.pbarLoading.setVisible(true);
    tick(2 * serial::kIdleTicks);
    EXPECT_TRUE(fm.pbarLoading.visible());
    EXPECT_EQ(fm.pbarLoading.position(), 120);
}

TEST_F(SerialLinkTest, MorePoisThanTheSerialLinkCarriesAreRefusedBeforeAnythingIsSent) {
    // 31 rows exceed the 30 the link carries, so the upload is refused before the port is written.
    for (int row = 1; row <= 31; ++row) {
        fm.gridPoi.setCell(0, row, "2014/02/28 22:30:00");
        fm.gridPoi.setCell(1, row, "22.54321");
        fm.gridPoi.setCell(2, row, "114.05678");
        fm.gridPoi.setCell(3, row, "1");
    }
    fm.pois.poiCount = 31;
    fm.btnStorePoi.click();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text,
              "The device takes at most 30 POIs over its serial link, and the page holds 31. "
              "Delete some before uploading; nothing was sent.");
    EXPECT_TRUE(port.written.empty());
}

TEST_F(SerialLinkTest, APortThatCannotBeOpenedIsReportedLikeNoPort) {
    // A port that fails to open takes the same path as a missing one: one message and no bytes.
    port.refuseOpen = true;
    fm.btnLoadPOI.click();
    EXPECT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(port.written.empty());
}

TEST_F(SerialLinkTest, TheAcknowledgedReplyStartsTheDownloadAfterNoiseAndFalseStarts) {
    fm.btnDownloadFrTramor.click();
    // The click shows the bar at 4 and disables storing while the exchange runs.
    EXPECT_EQ(fm.pbarLoading.position(), 4);
    EXPECT_EQ(fm.pbarLoading.left(), 460);
    EXPECT_FALSE(fm.btnStorePoi.enabled());
    // Noise, then a "$" whose line holds another "$": that one is data, not a start.
    port.feed("\x01xz$PO$M200,9999*\r\n");
    port.feed("$POEM200,1234*\r\n");
    // The good reply is 16 bytes, this button's reply length, so one tick sees a whole line.
    ASSERT_EQ(std::string("$POEM200,1234*\r\n").size(), 16u);
    tick();
    // Both lines land in memoData without their leading "$". Only the acknowledged one sets edAck
    // and lastReplyLine.
    EXPECT_EQ(fm.memoData.lines(),
              (std::vector<std::string>{"PO$M200,9999*\r\n", "POEM200,1234*\r\n"}));
    EXPECT_EQ(fm.edAck.text(), "1234");
    EXPECT_EQ(fm.lastReplyLine, "POEM200,1234*\r\n");
    EXPECT_EQ(fm.serialLink.linkPhase, 1);
    // The download starts with a lone "C" at 115200 baud and moves the bar to 12. The recorded
    // sleeps are 200 and 100.
    EXPECT_EQ(port.written.back().bytes, Bytes{'C'});
    EXPECT_EQ(port.written.back().baud, 115200);
    EXPECT_EQ(fm.pbarLoading.position(), 12);
    EXPECT_EQ(clock.sleeps, (std::vector<int>{200, 100}));
}

TEST_F(SerialLinkTest, AWrongReplyNumberWaitsOutTheIdleCountdown) {
    fm.btnLoadPlan.click();
    // POEM201 is not the awaited reply, so the link stays in phase 0 and the countdown, 298 after
    // one tick, runs on.
    port.feed(reply("POEM201,1*", 17));
    tick();
    EXPECT_EQ(fm.serialLink.linkPhase, 0);
    EXPECT_EQ(fm.serialLink.idleTicks, 298);
    // 297 more ticks leave the link up. The next one resets it and takes down the bar, with
    // btnLoadPlan enabled again, btnStorePlan off and no message.
    tick(297);
    EXPECT_FALSE(wasReset());
    EXPECT_TRUE(fm.pbarLoading.visible());
    tick();
    EXPECT_TRUE(wasReset());
    EXPECT_FALSE(fm.pbarLoading.visible());
    EXPECT_TRUE(fm.btnLoadPlan.enabled());
    EXPECT_FALSE(fm.btnStorePlan.enabled());
    EXPECT_EQ(clock.sleeps, (std::vector<int>{100, 3000}));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(SerialLinkTest, ACountdownSteppingPastZeroStillResets) {
    fm.btnLoadPlan.click();
    // A partial line is fed and the count set to 1. The tick steps it past zero, which still
    // resets the link and reloads the count to 300.
    port.feed("$POEM");
    fm.serialLink.idleTicks = 1;
    tick();
    EXPECT_TRUE(wasReset());
    EXPECT_EQ(fm.serialLink.idleTicks, 300);
}

TEST_F(SerialLinkTest, TheStartRequestIsRepeatedOnceAndSilenceResetsTheLink) {
    startDownload(fm.btnLoadPOI, "1");
    // After the acknowledged reply, 68 silent ticks send nothing and the 69th repeats the "C" with
    // the bar at 16. After 230 more, the 300th silent tick resets the link.
    tick(68);
    EXPECT_TRUE(port.written.empty());
    tick();
    EXPECT_EQ(port.written.size(), 1u);
    EXPECT_EQ(port.written[0].bytes, Bytes{'C'});
    EXPECT_EQ(fm.pbarLoading.position(), 16);
    tick(230);
    EXPECT_FALSE(wasReset());
    tick();
    EXPECT_TRUE(wasReset());
}

TEST_F(SerialLinkTest, BlocksLandInArrivalOrderAndTheEndDecodesByKind) {
    const sim::DeviceContent content = sim::generateContent(3, 1);
    Bytes dump = sim::encodeLoggerDump(content.tracks);
    // The dump is padded with 0xFF to exactly three blocks, so each block carries 1024 bytes of
    // it.
    dump.resize(3 * 1024, 0xFF);
    startDownload(fm.btnDownloadFrTramor, "1234");
    const std::vector<int> positions = positionsDuring([&] {
        for (std::uint8_t n : {1, 2, 3}) {
            const auto from = dump.begin() + (n - 1) * 1024;
            // Two ticks follow each block, and EOT ends the transfer.
            port.feed(deviceBlock(n, Bytes(from, from + 1024)));
            tick();
            tick();
        }
        port.feed(Bytes{kEot});
        tick();
    });
    // The bar moves to 16, 20 and 24 with the blocks, then to 200 and 0 at the end.
    EXPECT_EQ(positions, (std::vector<int>{16, 20, 24, 200, 0}));
    EXPECT_EQ(fm.process.deviceDataLength, 3072u);
    EXPECT_TRUE(std::equal(dump.begin(), dump.end(), fm.process.DeviceBuffer.begin()));
    const Bytes written = port.allWritten();
    EXPECT_EQ(std::count(written.begin(), written.end(), kAck), 3);
    // After the three ACKs the fourth write is CAN. The received bytes are decoded by the button's
    // kind, here as tracks, and the port is closed.
    EXPECT_EQ(port.written[3].bytes, Bytes{kCan});
    EXPECT_GT(fm.trackWorkspace.trackCount, 0);
    EXPECT_TRUE(fm.serialLink.transferCompleted);
    EXPECT_FALSE(port.active());
    EXPECT_TRUE(fm.btnStorePoi.enabled());
}

TEST_F(SerialLinkTest, ADownloadLongerThanTheBufferIsCancelledAndNotDecoded) {
    startDownload(fm.btnDownloadFrTramor, "1");
    int blocks = 0;
    // Each ACK, and the first direct call, feeds the next block of 0x5A bytes, so the device never
    // stops sending. The loop ends when the link falls back to phase 0, or after 4000 ticks.
    port.onWrite = [&](const Bytes& bytes) {
        if (bytes == Bytes{kAck} || blocks == 0) {
            ++blocks;
            port.feed(deviceBlock(static_cast<std::uint8_t>(blocks), Bytes(1024, 0x5A)));
        }
    };
    port.onWrite({});
    for (int i = 0; i < 4000 && fm.serialLink.linkPhase != 0; ++i) {
        tick();
    }
    // The 1025th block arrives with deviceDataLength already at kDeviceBufferSize. The link is
    // reset instead, and no tracks are decoded.
    EXPECT_EQ(blocks, 1025);
    EXPECT_EQ(fm.process.deviceDataLength, form::kDeviceBufferSize);
    EXPECT_TRUE(wasReset());
    EXPECT_EQ(fm.trackWorkspace.trackCount, 0);
    EXPECT_FALSE(fm.serialLink.transferCompleted);
}

struct UploadCase {
    std::uint32_t length;
    int blocks;
};

class UploadFixture : public SerialLinkTest {
  protected:
    // An upload of `length` bytes of DeviceBuffer whose reply has come.
    void startUpload(std::uint32_t length) {
        // The i * 7 pattern lets the test compare the sent block contents with the buffer.
        for (std::size_t i = 0; i < 4096; ++i) {
            fm.process.DeviceBuffer[i] = static_cast<std::uint8_t>(i * 7);
        }
        fm.process.deviceDataLength = length;
        // The block index starts from 0, the value a finished upload leaves behind.
        fm.serialLink.txBlockIndex = 0;
        // The sentence is sent directly and the reply awaited as a POI upload, skipping the
        // button's own checks. The acknowledged reply puts the link in phase 10.
        ASSERT_FALSE(fm.serialLink.sendSentence("$POEM12,4*\r\n"));
        fm.serialLink.expectReply(16, serial::kPoiUpload);
        port.feed(reply("POEM200,1*", 16));
        tick();
        ASSERT_EQ(fm.serialLink.linkPhase, 10);
        port.written.clear();
    }
    // The block numbers sent so far.
    std::vector<int> sentBlocks() const {
        std::vector<int> numbers;
        // A block goes out as two writes: STX alone, then 1027 bytes of number, complement, data
        // and sum. The number is taken from the second write.
        for (std::size_t i = 0; i + 1 < port.written.size(); ++i) {
            if (port.written[i].bytes == Bytes{kStx} && port.written[i + 1].bytes.size() == 1027) {
                numbers.push_back(port.written[i + 1].bytes[0]);
            }
        }
        return numbers;
    }
};

class UploadTest : public UploadFixture, public ::testing::WithParamInterface<UploadCase> {};

TEST_P(UploadTest, SendsBlocksUntilTheDataIsCoveredThenEndsWithEot) {
    startUpload(GetParam().length);
    // The device's first NAK asks for block 1, and the bar stays at 12.
    port.feed(Bytes{kNak});
    tick();
    EXPECT_EQ(fm.pbarLoading.position(), 12);
    // Each ACK brings the next block: 2500 bytes take three blocks, 300 take one, and 2048 is
    // expected to take three as well.
    for (int i = 1; i < GetParam().blocks; ++i) {
        port.feed(Bytes{kAck});
        tick();
    }
    std::vector<int> expected;
    for (int n = 1; n <= GetParam().blocks; ++n) {
        expected.push_back(n);
    }
    EXPECT_EQ(sentBlocks(), expected);
    // The end waits for the device to take the last block.
    EXPECT_EQ(port.written.back().bytes.size(), 1027u);
    EXPECT_EQ(fm.serialLink.linkPhase, 10);

    const Bytes& first = port.written[1].bytes;
    // Block 1 carries 254 as the complement of its number, the first 1024 buffer bytes, and at
    // 1026 their 8-bit sum.
    EXPECT_EQ(first[1], 254);
    std::uint8_t sum = 0;
    for (int i = 0; i < 1024; ++i) {
        EXPECT_EQ(first[2 + i], fm.process.DeviceBuffer[i]);
        sum = static_cast<std::uint8_t>(sum + first[2 + i]);
    }
    EXPECT_EQ(first[1026], sum);

    // The ACK of the last block brings EOT and phase 12. The ACK of the EOT ends the upload in
    // phase 0, with the index reset, a sleep of 1000 and no message.
    port.feed(Bytes{kAck});
    tick();
    EXPECT_EQ(sentBlocks(), expected);
    EXPECT_EQ(port.written.back().bytes, Bytes{kEot});
    EXPECT_EQ(fm.serialLink.linkPhase, 12);

    port.feed(Bytes{kAck});
    tick();
    EXPECT_EQ(port.written.back().bytes, Bytes{kEot});
    EXPECT_EQ(fm.serialLink.linkPhase, 0);
    EXPECT_EQ(fm.serialLink.txBlockIndex, 0);
    EXPECT_TRUE(fm.serialLink.transferCompleted);
    EXPECT_FALSE(fm.pbarLoading.visible());
    EXPECT_EQ(clock.sleeps.back(), 1000);
    EXPECT_TRUE(dialogs.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Lengths, UploadTest,
                         ::testing::Values(UploadCase{2500, 3}, UploadCase{2048, 3},
                                           UploadCase{300, 1}),
                         [](const auto& info) {
                             return std::to_string(info.param.length) + "Bytes";
                         });

// NAK starts the upload, two ACKs bring blocks 2 and 3, and two NAKs send block 3 twice more. Only
// an ACK then lets EOT go out.
TEST_F(UploadFixture, ARefusedLastBlockIsSentAgainBeforeTheEnd) {
    startUpload(2500);
    for (std::uint8_t byte : {kNak, kAck, kAck, kNak, kNak}) {
        port.feed(Bytes{byte});
        tick();
    }
    EXPECT_EQ(sentBlocks(), (std::vector<int>{1, 2, 3, 3, 3}));
    EXPECT_EQ(fm.serialLink.linkPhase, 10);
    port.feed(Bytes{kAck});
    tick();
    EXPECT_EQ(port.written.back().bytes, Bytes{kEot});
    EXPECT_EQ(fm.serialLink.linkPhase, 12);
}

struct RefusalCase {
    const char* name;
    std::uint32_t length;
    int refusedBlock;
};

class RefusedUploadTest : public UploadFixture,
                          public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusedUploadTest, ABlockRefusedEveryTimeFailsTheUploadWithAMessage) {
    const RefusalCase& refusal = GetParam();
    startUpload(refusal.length);
    // Storing is disabled here to check that the break-off enables it again.
    fm.btnStorePoi.setEnabled(false);
    port.feed(Bytes{kNak});
    tick();
    // Once the earlier blocks are accepted, the refused block is sent once and again after each of
    // kBlockRetries NAKs, with no message yet.
    for (int block = 1; block < refusal.refusedBlock; ++block) {
        port.feed(Bytes{kAck});
        tick();
    }
    for (int refusals = 0; refusals < serial::kBlockRetries; ++refusals) {
        port.feed(Bytes{kNak});
        tick();
    }
    ASSERT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(sentBlocks().size(),
              static_cast<std::size_t>(refusal.refusedBlock + serial::kBlockRetries));
    EXPECT_EQ(sentBlocks().back(), refusal.refusedBlock);

    // One more NAK breaks the upload off: no block and no EOT, but CAN and ESC. The message counts
    // 11 refusals, one more than the kBlockRetries resends.
    port.feed(Bytes{kNak});
    tick();
    EXPECT_EQ(sentBlocks().size(),
              static_cast<std::size_t>(refusal.refusedBlock + serial::kBlockRetries));
    const auto sentAlone = [this](std::uint8_t byte) {
        return std::any_of(port.written.begin(), port.written.end(),
                           [byte](const auto& write) { return write.bytes == Bytes{byte}; });
    };
    EXPECT_FALSE(sentAlone(kEot));
    EXPECT_TRUE(sentAlone(kCan));
    EXPECT_TRUE(sentAlone(kEsc));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "The device refused block " +
                                            std::to_string(refusal.refusedBlock) +
                                            " of the upload 11 times; the upload was broken off.");
    EXPECT_EQ(dialogs.messages[0].caption, "caption");
    EXPECT_FALSE(fm.serialLink.transferCompleted);
    EXPECT_EQ(fm.serialLink.txBlockIndex, 0);
    EXPECT_FALSE(fm.pbarLoading.visible());
    EXPECT_TRUE(fm.btnStorePoi.enabled());
}

INSTANTIATE_TEST_SUITE_P(Refusals, RefusedUploadTest,
                         ::testing::Values(RefusalCase{"OnlyBlock", 300, 1},
                                           RefusalCase{"MiddleBlock", 2500, 2},
                                           RefusalCase{"LastBlock", 2500, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// A NAK after block 2 brings block 2 again, not block 1.
TEST_F(UploadFixture, ANakAfterABlockBringsThatBlockAgain) {
    startUpload(2500);
    for (std::uint8_t byte : {kNak, kAck, kNak, kAck}) {
        port.feed(Bytes{byte});
        tick();
    }
    EXPECT_EQ(sentBlocks(), (std::vector<int>{1, 2, 2, 3}));
}

TEST_F(UploadFixture, ADeviceThatFallsSilentDuringAnUploadIsReported) {
    // After block 1, kIdleTicks silent ticks end the upload with a message that the device may not
    // hold what was sent.
    startUpload(2500);
    port.feed(Bytes{kNak});
    tick();
    ASSERT_EQ(sentBlocks(), (std::vector<int>{1}));
    tick(serial::kIdleTicks);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text,
              "The device stopped answering during the upload; it may not hold what was sent.");
    EXPECT_EQ(fm.serialLink.linkPhase, 0);
    EXPECT_FALSE(fm.serialLink.transferCompleted);
    EXPECT_TRUE(fm.btnStorePoi.enabled());
}

TEST_F(SerialLinkTest, SettingsRepliesFillTheStatusEdits) {
    fm.btnDownloadTramor.click();
    // POEM103 fills edRoute from its second field and edUnit from its last. POEM101 fills record
    // time, distance and speed from its first, third and fifth fields.
    port.feed(reply("POEM103,0,7,2,30,8,9,1*", 34));
    tick();
    EXPECT_EQ(fm.edRoute.text(), "7");
    EXPECT_EQ(fm.edUnit.text(), "1");
    fm.btnLogger.click();
    port.feed(reply("POEM101,5,x,100,y,20,z*", 54));
    tick();
    EXPECT_EQ(fm.edRecordTime.text(), "5");
    EXPECT_EQ(fm.edRecordDistance.text(), "100");
    EXPECT_EQ(fm.edRecordSpeed.text(), "20");
}

TEST_F(SerialLinkTest, ALostPortEndsTheExchangeWithoutBreakOffBytes) {
    fm.btnLoadPlan.click();
    // The port drops and leaves the list before the tick. The tick ends the exchange without
    // writing CAN or ESC and re-enables the button.
    port.setActive(false);
    serialPorts.ports.clear();
    port.written.clear();
    tick();
    EXPECT_FALSE(fm.pbarLoading.visible());
    EXPECT_TRUE(port.written.empty());
    EXPECT_TRUE(fm.btnLoadPlan.enabled());
}

}  // namespace
}  // namespace tramor
