/*
 * Checks a track file's header records against the rows its body held and, when any record is
 * unsound, rebuilds the set from what survives. judge walks each named record, caps its listed
 * points by the whole rows the body held, and checks each row once for a bad time, position or
 * altitude, marking damage in a shared RowCheck. soundTracks then copies the surviving tracks and
 * rows into a fresh set and gathers phrases in an Outcome, while faults describes what was wrong.
 * keepSoundTracks joins these into one message, or returns empty and leaves the set untouched when
 * nothing is wrong.
 */
#include "files/track_file_check.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "form/utf.h"
#include "tracks/cell_format.h"

namespace tramor::files {

namespace {

// At most this many track names are spelled out in a message; the rest are only counted.
constexpr std::size_t kNamesShown = 5;
// Cells hold the decimal separator of whoever saved the file: a comma is
// taken as well as a point.
constexpr std::string_view kEitherSeparator = ",";

// One named record of the header held against the rows of the body.
struct Verdict {
    // Index of the record in the header, kept so that a track can still be shown by its 1-based
    // number when its name is unreadable.
    std::size_t record = 0;
    std::uint64_t listed = 0;   // the points its record gives
    std::uint64_t present = 0;  // those of them the body holds
    std::uint64_t damaged = 0;  // those present whose values are no values
    bool nameReadable = true;
};

// The rows of the tracks whose time, position or altitude is no value.
struct RowCheck {
    std::vector<bool> damaged;  // by row of the set
    std::size_t count = 0;
    std::string first;  // the first damaged row and what is wrong with it
};

// What keeping the sound tracks kept and dropped, as phrases for the user.
struct Outcome {
    int whole = 0;
    std::vector<std::string> kept;
    std::vector<std::string> dropped;
};

// Why a row's time, latitude, longitude or altitude is no value; "" when
// they are values.
std::string rowFault(const tracks::TrackRow& row) {
    // Cells are checked in the order time, latitude, longitude, altitude, and only the first fault
    // found is reported; a bad time returns before any number is parsed.
    if (!tracks::parsePointTime(row[0])) {
        return "the time \"" + row[0] + "\" is not a date and time";
    }
    std::string fault = outOfRange("latitude", row[1], kMaxLatitude, kEitherSeparator);
    if (fault.empty()) {
        fault = outOfRange("longitude", row[2], kMaxLongitude, kEitherSeparator);
    }
    // Points read from files that give no altitude keep an empty cell.
    if (fault.empty() && !row[3].empty()) {
        fault = outOfRange("altitude", row[3], kMaxElevation, kEitherSeparator);
    }
    return fault;
}

// Checks the rows from `first` to `end` once; the number of them damaged.
std::uint64_t checkRows(const TrackSet& set, std::size_t first, std::size_t end, RowCheck& check,
                        std::vector<bool>& checked) {
    std::uint64_t damaged = 0;
    // Rows shared by records whose ranges overlap are tested only once, through `checked`, so
    // check.count and check.first count each damaged row once, yet every record still counts the
    // damaged rows inside its own range.
    for (std::size_t r = first; r < end; ++r) {
        if (!checked[r]) {
            checked[r] = true;
            const std::string fault = rowFault(set.rows[r]);
            if (!fault.empty()) {
                check.damaged[r] = true;
                if (check.count++ == 0) {
                    check.first = "row " + std::to_string(r + 1) + ": " + fault;
                }
            }
        }
        damaged += check.damaged[r] ? 1 : 0;
    }
    return damaged;
}

std::vector<Verdict> judge(const TrackSet& set, std::size_t rows, RowCheck& check) {
    check.damaged.assign(set.rows.size(), false);
    std::vector<bool> checked(set.rows.size(), false);
    std::vector<Verdict> verdicts;
    for (std::size_t t = 0; t < tracks::kMaxTracks; ++t) {
        const tracks::TrackInfo& info = set.infos[t];
        if (info.name.empty()) {
            continue;
        }
        Verdict verdict{t, static_cast<std::uint32_t>(info.pointCount), 0, 0,
                        form::isNameText(info.name)};
        // The body's whole rows bound what a record can have: with firstRow 100, 50 points listed
        // and 120 rows, 20 are present; a record starting at or past the last row has none.
        if (info.firstRow < rows) {
            verdict.present = std::min<std::uint64_t>(verdict.listed, rows - info.firstRow);
        }
        // The end is also capped by the rows the set actually holds, which can be fewer than the
        // body's rows when rows were left out.
        const std::size_t end =
            std::min<std::size_t>(info.firstRow + verdict.present, set.rows.size());
        verdict.damaged = checkRows(set, info.firstRow, end, check, checked);
        verdicts.push_back(verdict);
    }
    return verdicts;
}

// A record is sound when all its listed points are present, none is damaged and its name is
// readable; a record that lists no points passes.
bool sound(const Verdict& verdict) {
    return verdict.present == verdict.listed && verdict.damaged == 0 && verdict.nameReadable;
}

// The glue goes before each part once the text is non-empty, so an empty leading part adds no
// glue.
std::string joined(const std::vector<std::string>& parts, const std::string& glue) {
    std::string text;
    for (const std::string& part : parts) {
        text += (text.empty() ? "" : glue) + part;
    }
    return text;
}

// The first few names, and how many more there are.
std::string someNames(const std::vector<std::string>& names) {
    std::vector<std::string> shown(names.begin(),
                                   names.begin() + std::min(names.size(), kNamesShown));
    if (names.size() > kNamesShown) {
        shown.push_back(std::to_string(names.size() - kNamesShown) + " more");
    }
    return joined(shown, ", ");
}

std::string quoted(const tracks::TrackInfo& info) {
    return "\"" + info.nameUtf8() + "\"";
}

std::string shownName(const tracks::TrackInfo& info, const Verdict& verdict) {
    return verdict.nameReadable ? quoted(info) : "track " + std::to_string(verdict.record + 1);
}

// Copies the sound tracks and their sound rows into a new set, one after another.
TrackSet soundTracks(const TrackSet& set, const std::vector<Verdict>& verdicts,
                     const RowCheck& check, Outcome& outcome) {
    TrackSet kept;
    // Left-out counts from the read carry over, so their notice survives the rebuild.
    kept.leftOut = set.leftOut;
    std::vector<std::string> withoutRows;
    std::vector<std::string> allDamaged;
    for (const Verdict& verdict : verdicts) {
        const tracks::TrackInfo& old = set.infos[verdict.record];
        // A record with listed points but none present is dropped first; one whose present points
        // are all damaged is dropped next. A record that lists no points passes both tests and is
        // copied with no rows.
        if (verdict.present == 0 && verdict.listed > 0) {
            withoutRows.push_back(shownName(old, verdict));
            continue;
        }
        if (verdict.damaged == verdict.present && verdict.listed > 0) {
            allDamaged.push_back(shownName(old, verdict));
            continue;
        }
        // Kept records are packed from slot 0 and their rows appended in order, so each firstRow
        // points into the new rows and no two kept tracks share rows.
        tracks::TrackInfo& info = kept.infos[static_cast<std::size_t>(kept.trackCount)];
        info = old;
        info.firstRow = static_cast<std::uint16_t>(kept.rows.size());
        const std::size_t end =
            std::min<std::size_t>(old.firstRow + verdict.present, set.rows.size());
        for (std::size_t r = old.firstRow; r < end; ++r) {
            if (!check.damaged[r]) {
                kept.rows.push_back(set.rows[r]);
            }
        }
        info.pointCount = static_cast<std::int32_t>(kept.rows.size() - info.firstRow);
        if (!verdict.nameReadable) {
            // The new name is numbered by the kept slot: the third kept track, at index 2, becomes
            // "Track2", while the message names it by its old record number.
            info.setName("Track" + std::to_string(kept.trackCount));
            outcome.kept.push_back(shownName(old, verdict) + " as \"" + info.nameUtf8() +
                                   "\", its name being unreadable");
        }
        const std::uint64_t points = verdict.present - verdict.damaged;
        // A shorter track gets its distance measured again from the kept rows; this must happen
        // before trackCount advances, since measureCurrentTrack measures the record at trackCount
        // up to the end of the rows. With 50 listed, 40 present and 3 damaged, the phrase reads
        // "37 of the 50 points of ...".
        if (points < verdict.listed) {
            kept.measureCurrentTrack();
            outcome.kept.push_back(std::to_string(points) + " of the " +
                                   std::to_string(verdict.listed) + " points of " + quoted(info));
        } else if (verdict.nameReadable) {
            ++outcome.whole;
        }
        ++kept.trackCount;
    }
    if (!withoutRows.empty()) {
        outcome.dropped.push_back(std::to_string(withoutRows.size()) +
                                  " track(s) without a point in the file (" +
                                  someNames(withoutRows) + ")");
    }
    if (!allDamaged.empty()) {
        outcome.dropped.push_back(std::to_string(allDamaged.size()) +
                                  " track(s) whose every point is damaged (" +
                                  someNames(allDamaged) + ")");
    }
    // Every damaged row found is counted here, including those of records that were dropped whole.
    if (check.count != 0) {
        outcome.dropped.push_back(std::to_string(check.count) + " damaged row(s)");
    }
    return kept;
}

// What is wrong with the file, as phrases.
std::vector<std::string> faults(const std::vector<Verdict>& verdicts, const TrackFileBody& body,
                                const RowCheck& check) {
    std::vector<std::string> found;
    // Phrases come in a fixed order: cut-off row, missing points, damaged rows, unreadable names.
    if (body.rowCutOff) {
        found.push_back("its last row is cut off");
    }
    std::uint64_t listed = 0;
    std::uint64_t present = 0;
    int unreadable = 0;
    for (const Verdict& verdict : verdicts) {
        listed += verdict.listed;
        present += verdict.present;
        unreadable += verdict.nameReadable ? 0 : 1;
    }
    // Since present never exceeds listed for any record, the totals differ exactly when some
    // record lacks rows.
    if (present < listed) {
        found.push_back("its tracks give " + std::to_string(listed) + " points of which it holds " +
                        std::to_string(present));
    }
    if (check.count != 0) {
        found.push_back(std::to_string(check.count) +
                        " row(s) hold a time, position or altitude that is no value (" +
                        check.first + ")");
    }
    if (unreadable != 0) {
        found.push_back(std::to_string(unreadable) +
                        " track name(s) hold characters no name can hold");
    }
    return found;
}

}  // namespace

std::string keepSoundTracks(TrackSet& set, const TrackFileBody& body, const std::string& path) {
    RowCheck check;
    const std::vector<Verdict> verdicts = judge(set, body.rows, check);
    // A cut-off last row marks the file damaged even when every record is sound; with no named
    // records all_of is true, and a whole file returns empty.
    if (!body.rowCutOff && std::all_of(verdicts.begin(), verdicts.end(), sound)) {
        return {};
    }
    Outcome outcome;
    // The set is replaced before the message is built, so on return it holds only the kept tracks.
    set = soundTracks(set, verdicts, check, outcome);
    std::string message =
        path + " is damaged: " + joined(faults(verdicts, body, check), ", and ") + ".";
    // When no row survived, only what was wrong is told, with no kept or dropped list.
    if (set.rows.empty()) {
        return message + " Nothing in it could be taken.";
    }
    // The count of whole tracks leads the kept list, ahead of the partial and renamed ones.
    if (outcome.whole != 0) {
        outcome.kept.insert(outcome.kept.begin(),
                            std::to_string(outcome.whole) + " whole track(s)");
    }
    if (body.rowCutOff) {
        outcome.dropped.push_back("the cut-off row");
    }
    message += " Kept: " + joined(outcome.kept, "; ") + ".";
    if (!outcome.dropped.empty()) {
        message += " Dropped: " + joined(outcome.dropped, "; ") + ".";
    }
    return message;
}

}  // namespace tramor::files
