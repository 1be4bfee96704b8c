// Files other devices and apps wrote (tests/data/devices), converted by
// `tramor convert` to GPX, KML and TCX: what comes out must hold the tracks,
// segments, points, times (with their milliseconds), elevations and channels
// that an independent reader (track_file_counts.py, ElementTree alone) counts
// in the file that went in, as its manifest lists them. TCX holds timed
// points only and no temperature; GPSBabel reads back the TCX written.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string_view>

#include "integration/gpx_summary.h"
#include "support/shell_command.h"
#include "support/temp_dir.h"
#include "support/test_names.h"

namespace tramor {
namespace {

using testing_support::Command;
using testing_support::run;
using testing_support::shellQuoted;
using testing_support::splitFields;
using testing_support::TempDir;

const std::string kCorpus = TRAMOR_DEVICES_DIR;

// The columns the script prints, in its order; waypoints and routes are
// listed in the manifest but not yet carried beside a track.
const char* const kColumns[] = {"tracks",     "segments",    "points", "times",
                                "subseconds", "elevations",  "heart",  "cadence",
                                "power",      "temperature", "speed"};
constexpr std::size_t kCompared = std::size(kColumns);

struct Entry {
    std::string file;
    std::vector<std::string> counts;
};

void PrintTo(const Entry& entry, std::ostream* out) {
    *out << entry.file;
}

std::vector<Entry> readManifest() {
    std::vector<Entry> entries;
    std::ifstream in(kCorpus + "/manifest.txt");
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line.front() == '#') {
            continue;
        }
        auto fields = splitFields(line, '|');
        const std::string file = fields.front();
        fields.erase(fields.begin());
        entries.push_back({file, fields});
    }
    return entries;
}

std::vector<std::string> countsOf(const std::string& path) {
    const Command result =
        run("/usr/bin/python3 " + shellQuoted(TRAMOR_TRACK_COUNTS) + " " + shellQuoted(path));
    EXPECT_EQ(result.exitCode(), 0) << result.output;
    std::string line = result.output;
    line.erase(line.find_last_not_of("\n") + 1);
    return splitFields(line, '|');
}

class OtherDevicesCorpusTest : public ::testing::TestWithParam<Entry> {
  protected:
    TempDir dir;
};

// The column of a count.
std::size_t columnOf(std::string_view name) {
    return static_cast<std::size_t>(std::find(std::begin(kColumns), std::end(kColumns), name) -
                                    std::begin(kColumns));
}

// The points GPSBabel reads in a TCX file.
std::string gpsbabelTcxPoints(const std::string& tcx, const TempDir& dir) {
    const std::string gpx = dir.file("gpsbabel.gpx");
    const Command read =
        run("gpsbabel -i gtrnctr -f " + shellQuoted(tcx) + " -o gpx -F " + shellQuoted(gpx));
    EXPECT_EQ(read.exitCode(), 0) << read.output;
    return countsOf(gpx)[columnOf("points")];
}

TEST_P(OtherDevicesCorpusTest, ConvertedToGpxKmlAndTcxKeepsWhatAnIndependentReaderCounts) {
    const Entry& entry = GetParam();
    ASSERT_GE(entry.counts.size(), kCompared);
    // The manifest is what the reader counts in the file as it is.
    EXPECT_EQ(countsOf(kCorpus + "/" + entry.file), entry.counts);
    const bool timed = entry.counts[columnOf("times")] == entry.counts[columnOf("points")];
    for (const char* kind : {"gpx", "kml", "tcx"}) {
        SCOPED_TRACE(kind);
        const bool tcx = std::string_view(kind) == "tcx";
        if (tcx && !timed) {
            continue;
        }
        const std::string out = dir.file(std::string("out.") + kind);
        const Command converted =
            run(shellQuoted(TRAMOR_CLI) + " convert " + shellQuoted(kCorpus + "/" + entry.file) +
                " " + shellQuoted(out) + " --tz 0");
        if (entry.counts[0] == "0") {
            EXPECT_EQ(converted.exitCode(), 1) << converted.output;
            continue;
        }
        ASSERT_EQ(converted.exitCode(), 0) << converted.output;
        const auto written = countsOf(out);
        ASSERT_GE(written.size(), kCompared);
        for (std::size_t c = 0; c < kCompared; ++c) {
            const bool dropped = tcx && c == columnOf("temperature");
            EXPECT_EQ(written[c], dropped ? "0" : entry.counts[c]) << kColumns[c];
        }
        if (tcx) {
            EXPECT_EQ(gpsbabelTcxPoints(out, dir), entry.counts[columnOf("points")]);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, OtherDevicesCorpusTest, ::testing::ValuesIn(readManifest()),
                         [](const ::testing::TestParamInfo<Entry>& info) {
                             return testing_support::testNameOf(info.param.file);
                         });

}  // namespace
}  // namespace tramor
