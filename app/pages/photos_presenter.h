#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "geotag/clock_offset.h"
#include "geotag/geotag_plan.h"
#include "geotag/photo_metadata.h"
#include "pages/background_work.h"
#include "pages/photo_work.h"
#include "pages/track_host.h"

namespace tramor::pages {

// The captions and hints of the Photos page's controls.
namespace photos_captions {
inline constexpr const char* kCameraZone = "Camera time zone";
inline constexpr const char* kCameraZoneHint =
    "The camera's offset from UTC, for photos that do not hold their own.";
inline constexpr const char* kClockOffset = "Camera clock correction";
inline constexpr const char* kClockOffsetHint =
    "Added to the camera's clock to make it agree with the logger's.";
inline constexpr const char* kMaxGap = "Largest gap to a track point";
inline constexpr const char* kMaxGapHint =
    "A photo is placed only this near in time to a track point.";
inline constexpr const char* kHoursSuffix = " h";
inline constexpr const char* kSecondsSuffix = " s";
inline constexpr const char* kOverwrite = "Replace positions the photos hold";
inline constexpr const char* kDestination = "Positions go";
inline constexpr const char* kDestinationHint =
    "A sidecar (PHOTO.xmp beside the photo) is where raw files, TIFF and HEIC take a "
    "position, and photos whose maker notes a write would change.";
// In the order of geotag::Destination.
inline constexpr std::array<const char*, 3> kDestinations = {
    "Into the photos", "Into the photos, or XMP sidecars where they cannot take it",
    "Into XMP sidecars only"};
inline constexpr const char* kFromClock = "From the logger's clock...";
inline constexpr const char* kFromClockHint =
    "Select a photo of the logger's screen, then type the time it shows: the correction "
    "follows.";
inline constexpr const char* kFromPlace = "Find correction from a place...";
inline constexpr const char* kFromPlaceHint =
    "Click the map where the chosen photo was taken: the clock correction that places it "
    "there is set.";
inline constexpr const char* kAddPhotos = "Add photos...";
inline constexpr const char* kAddFolder = "Add folder...";
inline constexpr const char* kClear = "Clear";
inline constexpr const char* kBackup = "Keep a backup of each photo";
inline constexpr const char* kWrite = "Write positions";
inline constexpr const char* kRemove = "Remove positions...";
inline constexpr const char* kRemoveHint =
    "Takes the GPS tags off the selected photos (all photos when none is selected) and off "
    "their sidecars.";
inline constexpr const char* kStop = "Stop";
inline constexpr const char* kStopHint =
    "Stops after the photo at hand; every photo is written whole or not at all.";
inline constexpr std::array<const char*, 4> kPlanHeadings = {"Photo", "Taken", "Result",
                                                             "Place or reason"};
}  // namespace photos_captions

inline constexpr int kPlanColumns = 4;

// A photo of the plan as the table shows it: its cells and their hints.
struct PlanRow {
    std::array<std::string, kPlanColumns> cells;
    std::array<std::string, kPlanColumns> hints;
};

// What the logger's clock dialog shows of the chosen photo.
struct ClockPhoto {
    std::string path;
    std::optional<std::string> cameraTime;  // as the photo holds it
    int zoneHours = 0;                      // the logger usually shows the camera's zone
};

// The "Photos" page without its widgets: photos placed on the tracks the
// window holds. The plan shows where each photo would go, or why it would
// not, and follows the camera's zone, the clock correction and the maximum
// gap as the user changes them; nothing is written before "Write positions".
// The correction can be found from a photo of the logger's clock or from the
// place where a photo was taken. Photos are read and written on step work,
// with the progress shown and a way to stop; meanwhile the plan stays as the
// work began and only "Stop" may be used.
class PhotosPresenter {
  public:
    enum class Part { Plan, Status, Work, Settings };
    // A camera whose clock was never set may be years off.
    static constexpr int kMostOffsetSeconds = 10 * 366 * 24 * 3600;
    static constexpr int kMostGapSeconds = 24 * 3600;
    static constexpr int kDefaultGapSeconds = 120;

    // The camera's zone is first `cameraZoneHours`, for photos that hold none.
    PhotosPresenter(TrackHost& host, geotag::PhotoMetadata& metadata, StepWork& steps,
                    int cameraZoneHours);

    // Told after each change of what the page shows.
    std::function<void(Part)> changed;

    int cameraZone() const { return cameraZone_; }
    int clockOffset() const { return clockOffset_; }
    int maxGap() const { return maxGap_; }
    bool overwrite() const { return overwrite_; }
    int destination() const { return static_cast<int>(destination_); }
    // Each change makes the plan again.
    void setCameraZone(int hours);
    void setClockOffset(int seconds);
    void setMaxGap(int seconds);
    void setOverwrite(bool overwrite);
    void setDestination(int destination);
    void setBackup(bool backup) { backup_ = backup; }

    const std::vector<geotag::PhotoPlan>& plan() const { return plan_; }
    std::vector<PlanRow> rows() const;
    // The points of the tracks the plan was made on.
    const std::vector<std::vector<tracks::TrackPoint>>& heldTracks() const { return heldTracks_; }
    const std::string& status() const { return status_; }
    bool writeEnabled() const;
    // Whether a correction can be found from the photo at `row` of the plan: one with a time.
    bool correctionEnabled(std::optional<std::size_t> row) const;
    bool working() const { return working_; }
    // While working: how many of how many photos are done; none before the first.
    std::optional<std::pair<int, int>> progress() const { return progress_; }

    // Makes the plan again from the photos read and the tracks held now.
    void replan();
    // Adds the photos, and the photos of the folders, to the plan once they
    // are read; false while other photos are read or written.
    bool addPhotos(const std::vector<std::string>& paths);
    void chooseFiles();
    void chooseFolder();
    void clear();
    void writePositions();
    // Asks, then takes the positions off the photos at `rows`, or all when none is chosen.
    void removePositions(const std::vector<std::size_t>& rows);
    void stop() { work_.stop(); }

    // The photo at `row` for the logger's clock dialog, when it may give a correction.
    std::optional<ClockPhoto> clockPhoto(std::optional<std::size_t> row) const;
    // Takes the correction that makes the photo at `row` taken at `loggerTime`.
    void takeLoggerTime(std::size_t row, std::chrono::sys_seconds loggerTime);
    // Says how to pick the place where the photo at `row` was taken; false when there is none to.
    bool pickPlace(std::optional<std::size_t> row);
    void placeNotPicked();
    // Takes the correction that places the photo at `row` at the place picked.
    void takePlace(std::optional<std::size_t> row, double latitude, double longitude);

  private:
    geotag::GeotagSettings settings() const;
    void tell(const std::string& text);
    void show(Part part);
    void showPlan();
    void beginWork(const std::string& doing);
    void workProgressed(int done, int total);
    void endWork();
    void showWritten(const WrittenPhotos& written);
    // Sets the correction found, or says why there is none.
    void takeCorrection(const geotag::ClockOffset& found);
    bool isPhotoRow(std::optional<std::size_t> row) const;

    TrackHost& host_;
    PhotoWork work_;
    std::vector<geotag::Photo> photos_;
    std::vector<geotag::PhotoPlan> plan_;
    std::vector<std::vector<tracks::TrackPoint>> heldTracks_;
    int cameraZone_;
    int clockOffset_ = 0;
    int maxGap_ = kDefaultGapSeconds;
    bool overwrite_ = false;
    geotag::Destination destination_ = geotag::Destination::Photo;
    bool backup_ = false;
    std::string status_;
    std::string doing_;
    bool working_ = false;
    std::optional<std::pair<int, int>> progress_;
    bool replanAfterWork_ = false;
};

}  // namespace tramor::pages
