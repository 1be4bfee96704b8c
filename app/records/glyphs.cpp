/*
 * Builds the table of distinct name characters, with the reserved entry 0 at its front, and finds
 * a character's index in it.
 */
#include "records/glyphs.h"

#include <algorithm>

namespace tramor::records {

NameCharTable buildCharTable(std::u16string_view text) {
    NameCharTable table;
    for (const char16_t c : text) {
        // Zero is never added. Duplicates are found by searching from entry 1, so the reserved 0
        // is not matched.
        if (c == 0 ||
            std::find(table.entries.begin() + 1, table.entries.end(), c) != table.entries.end()) {
            continue;
        }
        // New characters beyond kMaxTableChars (1023) are dropped, so charIndexOf later gives 0
        // for them.
        if (table.count() < kMaxTableChars) {
            table.entries.push_back(c);
        }
    }
    return table;
}

std::uint16_t charIndexOf(const NameCharTable& table, char16_t c) {
    // A linear search from entry 1, so c = 0 falls through to 0.
    for (std::size_t i = 1; i < table.entries.size(); ++i) {
        if (table.entries[i] == c) {
            return static_cast<std::uint16_t>(i);
        }
    }
    return 0;
}

}  // namespace tramor::records
