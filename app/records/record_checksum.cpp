/*
 * Computes the 16-bit checksum of point records, the byte sum negated so that sum plus checksum
 * wraps to zero, and checks a record's stored word against it.
 */
#include "records/record_checksum.h"

#include "form/bytes.h"

namespace tramor::records {

std::uint16_t recordChecksum(std::span<const std::uint8_t> bytes) {
    std::uint16_t sum = 0;
    for (const std::uint8_t byte : bytes) {
        sum = static_cast<std::uint16_t>(sum + byte);
    }
    return static_cast<std::uint16_t>(-sum);
}

bool pointRecordValid(std::span<const std::uint8_t, 20> record) {
    return recordChecksum(record.first<18>()) == form::readLe<std::uint16_t>(record, 18);
}

}  // namespace tramor::records
