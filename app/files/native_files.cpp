/*
 * Writes and reads ".trk" track files and checks plan and POI images before they are used.
 * trackFileText serializes the track records followed by the marked rows, and both
 * trackFileContent overloads feed it cells. readTrackFile loads the bytes and hands them to
 * parseTrackFile. parseTrackFile reads the header for the version found in byte 1, splits the body
 * either at "@#" marks or into fixed counts of lines, and passes what it found to keepSoundTracks.
 * A TrackSet that fills up stops taking rows but still counts the rest in leftOut.points.
 */
#include "files/native_files.h"

#include "files/file_io.h"
#include "files/track_file_check.h"
#include "records/plan_image.h"
#include "records/poi_records.h"

namespace tramor::files {

namespace {

// Sizes of the version 4 header and of the stride between its track records.
constexpr std::size_t kHeaderV4Size = 5760;
constexpr std::size_t kRecordV4Size = 90;
// Files larger than this are refused by readFileBytes.
constexpr std::size_t kMaxTrackFileSize = 64u << 20;
constexpr std::string_view kRowMark = "@#";

// Splits text into lines ended by CR LF (a bare LF is taken as well); text
// after the last line end is not a line.
std::vector<std::string_view> terminatedLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    // The loop finds each line feed and takes the text between it and the previous one. For
    // "x\r\ny\nz" it yields "x" and "y"; "z" has no line end and is dropped.
    for (std::size_t end = text.find('\n'); end != std::string_view::npos;
         end = text.find('\n', start)) {
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// An empty fault means the check passed and gives Ok. Otherwise the whole file is refused as
// Damaged.
ReadStatus refusedIfFaulty(const std::string& path, const std::string& fault) {
    if (fault.empty()) {
        return {};
    }
    return {ReadStatus::Kind::Damaged,
            path + " is damaged: " + fault + ". Nothing was taken from it."};
}

tracks::TrackRow rowOf(const std::vector<std::string_view>& cells, std::size_t first,
                       std::size_t count) {
    tracks::TrackRow row;
    // Copies `count` cells starting at `first`, stopping early when `cells` runs out; columns not
    // copied keep their default value.
    for (std::size_t c = 0; c < count && first + c < cells.size(); ++c) {
        row[c] = std::string(cells[first + c]);
    }
    return row;
}

constexpr std::size_t kRowsPerProgressStep = 512;

// Whether text after the last whole row is a row cut off: line ends alone are not.
bool holdsText(std::string_view rest) {
    return rest.find_first_not_of("\r\n") != std::string_view::npos;
}

TrackFileBody readMarkedRows(std::string_view body, TrackSet& set,
                             const TrackFileProgress& progress) {
    const std::size_t lastMark = body.rfind(kRowMark);
    // The cut-off test looks only at text after the last mark, or at the whole body when there is
    // no mark. In "a\r\nb\r\n@#c" the rest is "c", so the body counts as cut off; a rest of "\r\n"
    // does not.
    const bool rowCutOff = holdsText(
        lastMark == std::string_view::npos ? body : body.substr(lastMark + kRowMark.size()));
    const std::size_t total = body.size();
    // Each pass takes the text before the next mark as one row's lines, then removes that text and
    // the mark, so `body` shrinks as rows are taken.
    for (std::size_t mark = body.find(kRowMark); mark != std::string_view::npos && !set.full();
         mark = body.find(kRowMark)) {
        // Progress is reported on the first row and then every 512 rows, as bytes consumed against
        // the body's starting size.
        if (progress && set.rows.size() % kRowsPerProgressStep == 0) {
            progress(total - body.size(), total);
        }
        const auto cells = terminatedLines(body.substr(0, mark));
        set.rows.push_back(
            rowOf(cells, 0, std::min<std::size_t>(cells.size(), tracks::kTrackColumns)));
        body.remove_prefix(mark + kRowMark.size());
    }
    // Once the set is full, the remaining marks are only counted, so the result still gives every
    // row the file holds.
    for (std::size_t mark = body.find(kRowMark); mark != std::string_view::npos;
         mark = body.find(kRowMark, mark + kRowMark.size())) {
        ++set.leftOut.points;
    }
    return {set.rows.size() + static_cast<std::size_t>(set.leftOut.points), rowCutOff};
}

TrackFileBody readLineRows(std::string_view body, std::size_t linesPerRow, TrackSet& set) {
    const auto lines = terminatedLines(body);
    std::size_t first = 0;
    // Takes whole groups of linesPerRow lines while the set has room; whole groups it cannot take
    // are counted as left out.
    for (; first + linesPerRow <= lines.size() && !set.full(); first += linesPerRow) {
        set.rows.push_back(rowOf(lines, first, linesPerRow));
    }
    set.leftOut.points += static_cast<int>((lines.size() - first) / linesPerRow);
    const std::size_t wholeRows = lines.size() / linesPerRow;
    std::string_view rest = body;
    if (wholeRows != 0) {
        const std::string_view lastLine = lines[wholeRows * linesPerRow - 1];
        // The rest starts just after that line's text. Its own line end is ignored by holdsText,
        // but any further line or unterminated text marks the body as cut off.
        rest.remove_prefix(static_cast<std::size_t>(lastLine.data() - body.data()) +
                           lastLine.size());
    }
    return {wholeRows, holdsText(rest)};
}

// The records, then each row with a time as its six cells ended by CR LF and "@#".
template <typename Cell>
std::string trackFileText(const tracks::TrackInfoTable& infos, int rows, Cell cell) {
    const auto header = tracks::toBytes(infos);
    std::string content(header.begin(), header.end());
    for (int r = 0; r < rows; ++r) {
        // Rows with an empty first cell are skipped, so gaps in the store do not become empty rows
        // in the file.
        if (cell(0, r).empty()) {
            continue;
        }
        for (int c = 0; c < tracks::kTrackColumns; ++c) {
            content += cell(c, r);
            content += "\r\n";
        }
        content += kRowMark;
    }
    return content;
}

}  // namespace

std::string trackFileContent(const tracks::TrackWorkspace& store) {
    return trackFileText(store.trackInfos, tracks::kTrackStoreRows,
                         [&cells = store.trackStore](int c, int r) -> const std::string& {
                             return cells.cell(c, r);
                         });
}

std::string trackFileContent(const TrackSet& set) {
    return trackFileText(set.infos, static_cast<int>(set.rows.size()),
                         [&rows = set.rows](int c, int r) -> const std::string& {
                             return rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
                         });
}

TrackFileRead readTrackFile(const std::string& path, const TrackFileProgress& progress) {
    TrackFileRead read;
    // Missing and unreadable files are told apart; a read error, including one from the size cap,
    // is reported as Damaged with the reader's text.
    const FileBytes file = readFileBytes(path, kMaxTrackFileSize);
    if (!file.exists) {
        read.status = {ReadStatus::Kind::Missing, path + " does not exist."};
        return read;
    }
    if (!file.error.empty()) {
        read.status = {ReadStatus::Kind::Damaged, file.error};
        return read;
    }
    return parseTrackFile(
        path, std::string_view(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()),
        progress);
}

TrackFileRead parseTrackFile(const std::string& path, std::string_view content,
                             const TrackFileProgress& progress) {
    TrackFileRead read;
    // Every version needs at least a full track record table, so shorter content is refused before
    // byte 1 is read.
    if (content.size() < tracks::kTrackInfoTableSize) {
        read.status = {ReadStatus::Kind::Damaged, path + " is too short for a track file (" +
                                                      std::to_string(content.size()) +
                                                      " bytes; its header alone takes 4224)."};
        return read;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(content.data());
    const std::uint8_t version = bytes[1];
    std::size_t bodyStart = tracks::kTrackInfoTableSize;
    TrackSet& set = read.tracks;
    if (version == 4) {
        if (content.size() < kHeaderV4Size) {
            read.status = {ReadStatus::Kind::Damaged,
                           path + " is too short for a version 4 track file header (5760 bytes)."};
            return read;
        }
        // Version 4 records are spread kRecordV4Size apart within a larger header, and only the
        // first kTrackInfoSize bytes of each are decoded.
        for (std::size_t t = 0; t < tracks::kMaxTracks; ++t) {
            set.infos[t] =
                tracks::TrackInfo::fromBytes(std::span<const std::uint8_t, tracks::kTrackInfoSize>(
                    bytes + t * kRecordV4Size, tracks::kTrackInfoSize));
        }
        bodyStart = kHeaderV4Size;
    } else {
        set.infos = tracks::trackInfoTableFromBytes(
            std::span<const std::uint8_t, tracks::kTrackInfoTableSize>(
                bytes, tracks::kTrackInfoTableSize));
    }
    // Records of every version are held as version 3 after reading.
    for (tracks::TrackInfo& info : set.infos) {
        info.version = 3;
    }
    const std::string_view body = content.substr(bodyStart);
    const TrackFileBody found = version == 3 || version == 4
                                    ? readMarkedRows(body, set, progress)
                                    : readLineRows(body, version == 2 ? 6 : 5, set);
    // A body with no row at all is NoRows rather than Damaged.
    if (set.rows.empty()) {
        read.status = {ReadStatus::Kind::NoRows, path + " holds no track point."};
        return read;
    }
    // keepSoundTracks may drop rows and describes what it did. If it drops every row, the file is
    // refused with that description.
    read.damage = keepSoundTracks(set, found, path);
    if (set.rows.empty()) {
        read.status = {ReadStatus::Kind::Damaged, read.damage};
        return read;
    }
    read.bodyBytes = body.size();
    return read;
}

ReadStatus checkPlanFile(const std::string& path, std::span<const std::uint8_t> image) {
    return refusedIfFaulty(path, records::planImageFault(image));
}

ReadStatus checkPoiFile(const std::string& path, std::span<const std::uint8_t> records) {
    return refusedIfFaulty(path, records::poiRecordsFault(records));
}

}  // namespace tramor::files
