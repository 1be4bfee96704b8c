#include "files/track_file_check.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "form/utf.h"

namespace tramor::files {

namespace {

constexpr std::size_t kNamesShown = 5;

// One named record of the header held against the rows of the body.
struct Verdict {
    std::size_t record = 0;
    std::uint64_t listed = 0;   // the points its record gives
    std::uint64_t present = 0;  // those of them the body holds
    bool nameReadable = true;
};

// What keeping the sound tracks kept and dropped, as phrases for the user.
struct Outcome {
    int whole = 0;
    std::vector<std::string> kept;
    std::vector<std::string> dropped;
};

std::vector<Verdict> judge(const TrackSet& set, std::size_t rows) {
    std::vector<Verdict> verdicts;
    for (std::size_t t = 0; t < tracks::kMaxTracks; ++t) {
        const tracks::TrackInfo& info = set.infos[t];
        if (info.name.empty()) {
            continue;
        }
        Verdict verdict{t, static_cast<std::uint32_t>(info.pointCount), 0,
                        form::isNameText(info.name)};
        if (info.firstRow < rows) {
            verdict.present = std::min<std::uint64_t>(verdict.listed, rows - info.firstRow);
        }
        verdicts.push_back(verdict);
    }
    return verdicts;
}

bool sound(const Verdict& verdict) {
    return verdict.present == verdict.listed && verdict.nameReadable;
}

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

// Copies the sound tracks and their rows into a new set, one after another.
TrackSet soundTracks(const TrackSet& set, const std::vector<Verdict>& verdicts, Outcome& outcome) {
    TrackSet kept;
    kept.leftOut = set.leftOut;
    std::vector<std::string> withoutRows;
    for (const Verdict& verdict : verdicts) {
        const tracks::TrackInfo& old = set.infos[verdict.record];
        if (verdict.present == 0 && verdict.listed > 0) {
            withoutRows.push_back(shownName(old, verdict));
            continue;
        }
        tracks::TrackInfo& info = kept.infos[static_cast<std::size_t>(kept.trackCount)];
        info = old;
        info.firstRow = static_cast<std::uint16_t>(kept.rows.size());
        const std::size_t end =
            std::min<std::size_t>(old.firstRow + verdict.present, set.rows.size());
        for (std::size_t r = old.firstRow; r < end; ++r) {
            kept.rows.push_back(set.rows[r]);
        }
        info.pointCount = static_cast<std::int32_t>(kept.rows.size() - info.firstRow);
        if (!verdict.nameReadable) {
            info.setName("Track" + std::to_string(kept.trackCount));
            outcome.kept.push_back(shownName(old, verdict) + " as \"" + info.nameUtf8() +
                                   "\", its name being unreadable");
        }
        if (verdict.present < verdict.listed) {
            kept.measureCurrentTrack();
            outcome.kept.push_back(std::to_string(verdict.present) + " of the " +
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
    return kept;
}

// What is wrong with the file, as phrases.
std::vector<std::string> faults(const std::vector<Verdict>& verdicts, const TrackFileBody& body) {
    std::vector<std::string> found;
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
    if (present < listed) {
        found.push_back("its tracks give " + std::to_string(listed) + " points of which it holds " +
                        std::to_string(present));
    }
    if (unreadable != 0) {
        found.push_back(std::to_string(unreadable) +
                        " track name(s) hold characters no name can hold");
    }
    return found;
}

}  // namespace

std::string keepSoundTracks(TrackSet& set, const TrackFileBody& body, const std::string& path) {
    const std::vector<Verdict> verdicts = judge(set, body.rows);
    if (!body.rowCutOff && std::all_of(verdicts.begin(), verdicts.end(), sound)) {
        return {};
    }
    Outcome outcome;
    set = soundTracks(set, verdicts, outcome);
    std::string message = path + " is damaged: " + joined(faults(verdicts, body), ", and ") + ".";
    if (set.rows.empty()) {
        return message + " Nothing in it could be taken.";
    }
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
