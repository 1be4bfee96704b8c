/*
 * Builds the serial side's pieces: the XMODEM CRC, the 1029-byte block the device sends, the
 * lookup from a request sentence to its kind, and the fixed-length reply line for each kind.
 * parseSentence turns a received sentence into a kind, and replyTo gives the line that answers it.
 * Block numbers are one byte, so they wrap after 255.
 */
#include "device/serial_protocol.h"

#include <algorithm>
#include <map>

namespace tramor::sim {

std::uint16_t crc16Xmodem(std::span<const std::uint8_t> data) {
    std::uint16_t crc = 0;
    for (const std::uint8_t byte : data) {
        // Each byte enters the top of the 16-bit register; eight shifts then move its bits out,
        // XORing in 0x1021 whenever the top bit leaves.
        crc = static_cast<std::uint16_t>(crc ^ (byte << 8));
        for (int bit = 0; bit < 8; ++bit) {
            crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
        }
    }
    return crc;
}

std::vector<std::uint8_t> deviceBlock(std::uint8_t number, std::span<const std::uint8_t> data) {
    // Filling with 0x1A first pads a short last chunk without extra work; at most the first 1024
    // bytes of data are copied.
    std::vector<std::uint8_t> block(3 + kBlockData + 2, 0x1A);
    block[0] = kStx;
    block[1] = number;
    // The complement lets the receiver check the number: block 1 carries 254.
    block[2] = static_cast<std::uint8_t>(255 - number);
    std::copy_n(data.begin(), std::min(data.size(), kBlockData), block.begin() + 3);
    // The CRC covers only the 1024 data bytes, padding included, not the three header bytes.
    const std::uint16_t crc = crc16Xmodem(std::span(block).subspan(3, kBlockData));
    block[3 + kBlockData] = static_cast<std::uint8_t>(crc >> 8);
    block[4 + kBlockData] = static_cast<std::uint8_t>(crc);
    return block;
}

std::optional<SentenceKind> parseSentence(const std::string& sentence) {
    static const std::map<std::string, SentenceKind> kinds = {
        {"$POEM12,14*", SentenceKind::DownloadTracks},
        {"$POEM12,12*", SentenceKind::DownloadPlan},
        {"$POEM12,2*", SentenceKind::DownloadPois},
        {"$POEM12,11*", SentenceKind::UploadPlan},
        {"$POEM12,4*", SentenceKind::UploadPois},
        {"$POEM14,0*", SentenceKind::Settings},
        {"$POEM06*", SentenceKind::Logger},
        {"$POEM12,1*", SentenceKind::Data},
    };
    // The match is exact on the whole string up to and including "*", so anything after the "*",
    // such as spaces or a line ending, makes the sentence unknown.
    const auto found = kinds.find(sentence);
    if (found == kinds.end()) {
        return std::nullopt;
    }
    return found->second;
}

namespace {

// "$POEM" + number + "," + fields, padded to `length` with "*", CR and LF at the end.
std::string fixedReply(const std::string& number, const std::string& fields, std::size_t length) {
    std::string line = "$POEM" + number + "," + fields;
    // Example: Settings has length 34, so room is 31; "$POEM103,0,1,80,30,+8,+8,0," is 27
    // characters, gets four '0' added, then "*\r\n" makes 34. A longer line is cut to room by
    // resize.
    const std::size_t room = length - 3;  // "*", CR, LF
    if (line.size() < room) {
        line += std::string(room - line.size(), '0');
    }
    line.resize(room);
    return line + "*\r\n";
}

}  // namespace

std::string replyTo(SentenceKind kind) {
    switch (kind) {
        case SentenceKind::DownloadTracks:
        case SentenceKind::UploadPois:
            return fixedReply("200", "1234", 16);
        case SentenceKind::DownloadPlan:
        case SentenceKind::DownloadPois:
            return fixedReply("200", "12345", 17);
        case SentenceKind::UploadPlan:
            return fixedReply("200", "12345678", 20);
        case SentenceKind::Settings:
            return fixedReply("103", "0,1,80,30,+8,+8,0,", 34);
        case SentenceKind::Logger:
            return fixedReply("101", "5,0,100,0,3,0,0,", 54);
        case SentenceKind::Data:
            return fixedReply("101", "5,0,100,0,3,", 17);
    }
    // Reached only for a value outside the named kinds, which gets an empty reply.
    return {};
}

}  // namespace tramor::sim
