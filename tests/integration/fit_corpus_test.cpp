// FIT files that watches and bike computers wrote (tests/data/devices/fit),
// read by the FIT reader and by GPSBabel (fit_gpsbabel_summary.py): the
// points, their first and last times and positions, and the channels must
// agree but for the differences fit/gpsbabel.txt documents.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <optional>

#include "files/fit.h"
#include "files/xml_time.h"
#include "integration/gpx_summary.h"
#include "support/collecting_sink.h"
#include "support/shell_command.h"
#include "support/temp_dir.h"
#include "support/test_names.h"

namespace tramor {
namespace {

using files::ReadStatus;
using testing_support::CollectingSink;
using testing_support::run;
using testing_support::shellQuoted;
using testing_support::splitFields;
using tracks::TrackPoint;

const std::string kCorpus = std::string(TRAMOR_DEVICES_DIR) + "/fit";

// The columns of GPSBabel's summary, in the script's order.
enum Column {
    kPoints,
    kSegments,
    kLaps,
    kFirstTime,
    kFirstLatitude,
    kFirstLongitude,
    kLastTime,
    kLastLatitude,
    kLastLongitude,
    kTimes,
    kElevations,
    kSpeeds,
    kHeartRates,
    kCadences,
    kPowers,
    kTemperatures,
    kColumnCount
};

struct Entry {
    std::string file;
    std::string reader;  // tracks, kept or unusable
    std::vector<std::string> gpsbabel;
};

void PrintTo(const Entry& entry, std::ostream* out) {
    *out << entry.file;
}

std::vector<Entry> readTable() {
    std::vector<Entry> entries;
    std::ifstream in(kCorpus + "/gpsbabel.txt");
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line.front() == '#') {
            continue;
        }
        auto fields = splitFields(line, '|');
        entries.push_back({fields[0], fields[1], {fields.begin() + 2, fields.end()}});
    }
    return entries;
}

std::vector<std::string> gpsbabelSummary(const std::string& path) {
    const testing_support::Command result =
        run("/usr/bin/python3 " + shellQuoted(TRAMOR_FIT_SUMMARY) + " " + shellQuoted(path));
    EXPECT_EQ(result.exitCode(), 0) << result.output;
    std::string line = result.output;
    line.erase(line.find_last_not_of('\n') + 1);
    return splitFields(line, '|');
}

// What the FIT reader gave, in the summary's terms; heart rate, cadence and
// power of 0 are not counted, as GPSBabel takes them for none.
struct OurSummary {
    std::size_t points = 0;
    std::size_t segments = 0;
    std::vector<const tracks::TrackPoint*> ends;
    std::array<std::size_t, kColumnCount> counts{};
};

OurSummary summarise(const CollectingSink& sink) {
    OurSummary summary;
    const auto countIf = [&summary](Column column, bool counted) {
        summary.counts[column] += counted ? 1 : 0;
    };
    const auto nonZero = [](const std::optional<double>& value) { return value && *value != 0; };
    for (const auto& track : sink.tracks) {
        summary.segments += track.points.empty() ? 0 : 1;
        for (const tracks::TrackPoint& point : track.points) {
            ++summary.points;
            summary.segments += point.startsSegment ? 1 : 0;
            countIf(kTimes, point.time.has_value());
            countIf(kElevations, point.elevation.has_value());
            countIf(kSpeeds, point.speedKmh.has_value());
            countIf(kHeartRates, nonZero(point.heartRate));
            countIf(kCadences, nonZero(point.cadence));
            countIf(kPowers, nonZero(point.power));
            countIf(kTemperatures, point.temperature.has_value());
        }
    }
    if (summary.points != 0) {
        summary.ends = {&sink.tracks.front().points.front(), &sink.tracks.back().points.back()};
    }
    return summary;
}

void expectPoint(const tracks::TrackPoint& point, const std::vector<std::string>& gpsbabel,
                 Column time, Column latitude, Column longitude) {
    ASSERT_TRUE(point.time);
    EXPECT_EQ(files::xmlDateTimeText(*point.time), gpsbabel[time]);
    // GPSBabel's positions are printed to 6 decimals.
    EXPECT_NEAR(point.latitude, std::stod(gpsbabel[latitude]), 1e-6);
    EXPECT_NEAR(point.longitude, std::stod(gpsbabel[longitude]), 1e-6);
}

class FitCorpusTest : public ::testing::TestWithParam<Entry> {};

TEST_P(FitCorpusTest, ReadsWhatGpsbabelReadsButForTheDocumentedDifferences) {
    const Entry& entry = GetParam();
    const std::string path = kCorpus + "/" + entry.file;
    ASSERT_EQ(entry.gpsbabel.size(), std::size_t{kColumnCount});
    // The table is what GPSBabel reads in the file as it is.
    EXPECT_EQ(gpsbabelSummary(path), entry.gpsbabel);

    CollectingSink sink;
    const ReadStatus status = files::readTrackFit(path, sink);
    if (entry.reader == "unusable") {
        EXPECT_EQ(status.kind, ReadStatus::Kind::Unusable);
        // GPSBabel reads the points of a course; only an activity is a track here.
        const char* why = entry.gpsbabel[kPoints] == "0" ? "holds no track with positions"
                                                         : "is a FIT course file, not an activity";
        EXPECT_NE(status.detail.find(why), std::string::npos) << status.detail;
        EXPECT_TRUE(sink.tracks.empty());
        return;
    }
    ASSERT_TRUE(status.ok()) << status.detail;
    const bool damageTold = status.warning.find(" is damaged at byte ") != std::string::npos;
    EXPECT_EQ(damageTold, entry.reader == "kept") << status.warning;
    EXPECT_EQ(sink.ended, static_cast<int>(sink.tracks.size()));

    const OurSummary ours = summarise(sink);
    const auto theirs = [&entry](Column column) { return std::stoul(entry.gpsbabel[column]); };
    EXPECT_EQ(ours.points, theirs(kPoints));
    EXPECT_GE(ours.segments, theirs(kSegments));
    EXPECT_LE(ours.segments, theirs(kSegments) + theirs(kLaps));
    for (int column = kTimes; column < kColumnCount; ++column) {
        EXPECT_EQ(ours.counts[column], theirs(static_cast<Column>(column))) << "column " << column;
    }
    ASSERT_EQ(ours.ends.size(), 2u);
    expectPoint(*ours.ends[0], entry.gpsbabel, kFirstTime, kFirstLatitude, kFirstLongitude);
    expectPoint(*ours.ends[1], entry.gpsbabel, kLastTime, kLastLatitude, kLastLongitude);

    // `tramor convert` takes the file through the table of track formats: the
    // GPX it writes holds what the reader read, as ElementTree counts it.
    const testing_support::TempDir dir;
    const std::string gpx = dir.file("out.gpx");
    const testing_support::Command converted =
        run(shellQuoted(TRAMOR_CLI) + " convert " + shellQuoted(path) + " " + shellQuoted(gpx));
    ASSERT_EQ(converted.exitCode(), 0) << converted.output;
    const testing_support::Command counted =
        run("/usr/bin/python3 " + shellQuoted(TRAMOR_TRACK_COUNTS) + " " + shellQuoted(gpx));
    const auto written = splitFields(counted.output.substr(0, counted.output.find('\n')), '|');
    ASSERT_GE(written.size(), 6u) << counted.output;
    EXPECT_EQ(written[1], std::to_string(ours.segments));
    EXPECT_EQ(written[2], std::to_string(ours.points));
    EXPECT_EQ(written[3], std::to_string(ours.counts[kTimes]));
    EXPECT_EQ(written[5], std::to_string(ours.counts[kElevations]));
}

INSTANTIATE_TEST_SUITE_P(Corpus, FitCorpusTest, ::testing::ValuesIn(readTable()),
                         [](const ::testing::TestParamInfo<Entry>& info) {
                             return testing_support::testNameOf(info.param.file);
                         });

}  // namespace
}  // namespace tramor
