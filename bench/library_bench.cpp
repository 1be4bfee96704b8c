// Speed and size of the track library holding ten years of daily one-hour
// rides recorded once a second (3,650 tracks, 13,140,000 points): the list
// with its totals, adding a 32,768-point track, knowing one again, and the
// bytes each point takes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>

#include "generated_rides.h"
#include "library/library.h"
#include "library/point_blob.h"

namespace {

using namespace std::chrono;
using tramor::library::Library;

constexpr int kDays = 3650;
constexpr int kPointsPerTrack = 3600;
const sys_seconds kFirstDay = sys_days(2016y / January / 1) + hours(6);

std::vector<tramor::tracks::TrackPoint> ride(sys_seconds start, int points, std::uint32_t seed) {
    return tramor::bench::generatedRide(start, points, seed);
}

tramor::library::ImportResult add(Library& library, const std::string& name,
                                  const std::vector<tramor::tracks::TrackPoint>& points) {
    return library.import("bench", [&](tramor::files::TrackSink& sink) {
        sink.beginTrack(name);
        for (const auto& point : points) {
            sink.point(point);
        }
        sink.endTrack();
        return std::string();
    });
}

// The library, built once per run into a temporary file that goes at exit.
class TenYears {
  public:
    TenYears()
        : path_((std::filesystem::temp_directory_path() /
                 ("tramor-library-bench-" + std::to_string(getpid()) + ".sqlite"))
                    .string()) {
        const auto started = steady_clock::now();
        {
            auto library = open();
            // A week a transaction, as a user who adds a week's rides at once.
            for (int day = 0; day < kDays; day += 7) {
                library->import("bench", [&](tramor::files::TrackSink& sink) {
                    for (int d = day; d < std::min(day + 7, kDays); ++d) {
                        sink.beginTrack("Ride " + std::to_string(d + 1));
                        for (const auto& point : ride(kFirstDay + days(d), kPointsPerTrack,
                                                      static_cast<std::uint32_t>(d))) {
                            sink.point(point);
                        }
                        sink.endTrack();
                    }
                    return std::string();
                });
            }
        }
        buildSeconds_ = duration<double>(steady_clock::now() - started).count();
        fileBytes_ = std::filesystem::file_size(path_);
        std::cerr << "built " << path_ << " in " << buildSeconds_ << " s\n";
    }
    ~TenYears() {
        for (const char* suffix : {"", "-wal", "-shm"}) {
            std::error_code ignored;
            std::filesystem::remove(path_ + suffix, ignored);
        }
    }

    std::unique_ptr<Library> open() const {
        auto opened = Library::open(path_);
        if (!opened.library) {
            std::cerr << opened.error << "\n";
            std::abort();
        }
        return std::move(opened.library);
    }
    double bytesPerPoint() const {
        return static_cast<double>(fileBytes_) / (static_cast<double>(kDays) * kPointsPerTrack);
    }
    double buildSeconds() const { return buildSeconds_; }

  private:
    std::string path_;
    double buildSeconds_ = 0;
    std::uintmax_t fileBytes_ = 0;
};

const TenYears& tenYears() {
    static const TenYears library;
    return library;
}

void BM_ListWithTotals(benchmark::State& state) {
    auto library = tenYears().open();
    std::size_t tracks = 0;
    for (auto _ : state) {
        const auto listed = library->list();
        tracks = listed.value.size();
        for (const auto period : {tramor::library::Period::Week, tramor::library::Period::Month,
                                  tramor::library::Period::Year}) {
            benchmark::DoNotOptimize(library->totals(period, 8));
        }
    }
    state.counters["tracks"] = static_cast<double>(tracks);
    state.counters["file_bytes_per_point"] = tenYears().bytesPerPoint();
    state.counters["build_s"] = tenYears().buildSeconds();
}
BENCHMARK(BM_ListWithTotals)->Unit(benchmark::kMillisecond);

// Opening the library each time, as the command line does.
void BM_OpenAndList(benchmark::State& state) {
    tenYears();
    for (auto _ : state) {
        benchmark::DoNotOptimize(tenYears().open()->list());
    }
}
BENCHMARK(BM_OpenAndList)->Unit(benchmark::kMillisecond);

// Each pass adds a new track of 32,768 points, its statistics and its blob,
// in one committed transaction.
void BM_AddTrack32768(benchmark::State& state) {
    auto library = tenYears().open();
    // Counts across the runs the benchmark makes, so no track comes twice.
    static int next = 0;
    std::vector<std::vector<tramor::tracks::TrackPoint>> rides;
    for (int i = 0; i < 8; ++i) {
        rides.push_back(ride(kFirstDay + days(kDays + i), 32768, static_cast<std::uint32_t>(i)));
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto points = rides[static_cast<std::size_t>(next % 8)];
        for (auto& point : points) {
            *point.time += days(8 * (next / 8));
        }
        ++next;
        state.ResumeTiming();
        if (add(*library, "Long ride", points).added != 1) {
            state.SkipWithError("the track was not added");
            break;
        }
    }
}
BENCHMARK(BM_AddTrack32768)->Unit(benchmark::kMillisecond);

// Each pass brings a 32,768-point ride the library holds again, without its
// heart rates as the serial link gives it: found, compared point by point
// and counted as already kept.
void BM_KnowARideAgain32768(benchmark::State& state) {
    auto library = tenYears().open();
    // After every day the other benchmark may add.
    auto points = ride(kFirstDay + days(10 * kDays), 32768, 1);
    // The first of the runs the benchmark makes adds it; the later ones find it kept.
    if (!add(*library, "Long ride", points).error.empty()) {
        state.SkipWithError("the ride was not kept");
        return;
    }
    for (auto& point : points) {
        point.heartRate.reset();
    }
    for (auto _ : state) {
        if (add(*library, "Long ride", points).duplicates != 1) {
            state.SkipWithError("the ride was not known again");
            break;
        }
    }
}
BENCHMARK(BM_KnowARideAgain32768)->Unit(benchmark::kMillisecond);

void BM_EncodeBlobOfAnHour(benchmark::State& state) {
    const std::vector<tramor::tracks::TrackPoint> points = ride(kFirstDay, kPointsPerTrack, 1);
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = tramor::library::encodePoints(points).size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["blob_bytes_per_point"] = static_cast<double>(bytes) / kPointsPerTrack;
}
BENCHMARK(BM_EncodeBlobOfAnHour)->Unit(benchmark::kMicrosecond);

}  // namespace
