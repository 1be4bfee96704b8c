/*
 * Keeps the photos read, the plan made from them on the held tracks, and the geotag settings, and
 * rebuilds plan and status through replan whenever the photos or a planning setting change.
 * Reading, writing and removing go through PhotoWork: beginWork marks the page as working,
 * PhotoWork's progressed callback feeds workProgressed, and each done callback calls endWork
 * before taking the photos or plans back. While a job runs, replan only records that it is due,
 * and the write callback makes the plan then. Each change reaches the page through show, which
 * calls `changed` when it is set.
 */
#include "pages/photos_presenter.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iterator>
#include <memory>
#include <utility>

#include "geotag/plan_text.h"

namespace tramor::pages {

namespace {

// The texts the page says.
namespace said {

constexpr const char* kAddPhotos = "Add photos to place them on the tracks the window holds.";
constexpr const char* kNoPositionHeld = "None of these photos holds a position.";
constexpr const char* kPlaceNotPicked = "No place was picked: the clock correction is as it was.";
constexpr const char* kChoosePhotoFirst = "Choose the photo taken at the place first.";
constexpr const char* kReading = "Reading";
constexpr const char* kWriting = "Writing";
constexpr const char* kRemoving = "Removing positions from";

// Before the first photo is done the text is "Reading..."; with {3, 10} it is "Reading 3 of 10
// photos...".
std::string working(const std::string& doing, const std::optional<std::pair<int, int>>& done) {
    if (!done) {
        return doing + "...";
    }
    return doing + " " + std::to_string(done->first) + " of " + std::to_string(done->second) +
           " photos...";
}

// `placed` is a long because it comes from std::count_if; with 7, 10 and 500 the text is "7 of 10
// photos would be placed on 500 track points.", and the unread tracks text is added only when
// there is one.
std::string planned(long placed, std::size_t photos, std::size_t points,
                    const std::string& unread) {
    std::string text = std::to_string(placed) + " of " + std::to_string(photos) +
                       " photos would be placed on " + std::to_string(points) + " track points.";
    if (!unread.empty()) {
        text += " Not all tracks could be read: " + unread;
    }
    return text;
}

std::string written(const WrittenPhotos& written) {
    std::string text = "Wrote the positions of " + std::to_string(written.written) + " photo(s).";
    if (written.failures > 0) {
        text += " " + std::to_string(written.failures) +
                " photo(s) could not be written and are unchanged.";
    }
    if (written.stopped > 0) {
        text += " Stopped before " + std::to_string(written.stopped) + " photo(s).";
    }
    return text;
}

std::string removeQuestion(std::size_t photos) {
    return "Take the positions off " + std::to_string(photos) +
           " photo(s) and their sidecars? Nothing else in them changes.";
}

std::string removed(const RemovedPhotos& removed) {
    std::string text = "Removed the positions of " + std::to_string(removed.removed) + " photo(s).";
    for (const std::string& failure : removed.failures) {
        text += " " + failure + ".";
    }
    return text;
}

std::string noCorrection(const std::string& reason) {
    return "No clock correction: " + reason + ".";
}

std::string correctionTooLarge(long long seconds) {
    return "No clock correction: it would be " + std::to_string(seconds) +
           " s, more than the camera's clock can be off.";
}

std::string clickWhereTaken(const std::string& photo) {
    return "Click the map where " + photo + " was taken; Escape gives up.";
}

// A write error outranks the plan's outcome. A placed photo reads "placed" until it is written,
// then "written" or "written to sidecar".
std::string outcome(const geotag::PhotoPlan& plan) {
    if (!plan.writeError.empty()) {
        return "not written";
    }
    switch (plan.outcome) {
        case geotag::Outcome::Placed:
            if (plan.written) {
                return plan.intoSidecar ? "written to sidecar" : "written";
            }
            return "placed";
        case geotag::Outcome::Skipped:
            return "skipped";
        case geotag::Outcome::Unreadable:
            return "unreadable";
    }
    return {};
}

// A write error replaces the whole cell. Otherwise the cell shows the position when there is one,
// or the reason, and the sidecar and replanned notes are appended in that order.
std::string place(const geotag::PhotoPlan& plan) {
    if (!plan.writeError.empty()) {
        return plan.writeError;
    }
    std::string text = plan.position ? geotag::positionText(*plan.position) : plan.reason;
    if (plan.intoSidecar && !plan.sidecarWhy.empty()) {
        text += " (the photo itself was not written: " + plan.sidecarWhy + ")";
    }
    if (plan.replanned) {
        text += " (it had changed since it was read, and was placed again)";
    }
    return text;
}

std::string photoFilesFilter(const std::string& patterns) {
    return "Photos|" + patterns + "|All files|*";
}

}  // namespace said

// Photos written into, then those only a sidecar takes a position for.
constexpr const char* kPhotoExtensions[] = {"jpg",  "jpeg", "png", "webp", "tif", "tiff",
                                            "heic", "heif", "cr2", "cr3",  "nef", "arw",
                                            "orf",  "raf",  "dng", "rw2",  "pef", "srw"};

// The lambda takes unsigned char because passing a negative char to std::tolower or std::toupper
// is undefined.
std::string inCase(std::string text, int (*change)(int)) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [change](unsigned char c) { return static_cast<char>(change(c)); });
    return text;
}

bool isPhotoFile(const std::filesystem::path& path) {
    // extension() keeps the leading dot and the case, so "IMG_1.JPG" gives ".jpg", which matches
    // "jpg" once the dot is prepended. A file without an extension gives an empty text and matches
    // nothing.
    const std::string extension = inCase(path.extension().string(), std::tolower);
    return std::any_of(
        std::begin(kPhotoExtensions), std::end(kPhotoExtensions),
        [&extension](const char* known) { return extension == "." + std::string(known); });
}

// "*.jpg;*.JPG;*.jpeg;...": every photo extension in both cases.
std::string photoPatterns() {
    // Each extension adds its lower and upper case pattern, so the first two give
    // "*.jpg;*.JPG;*.jpeg;*.JPEG".
    std::string patterns;
    for (const char* known : kPhotoExtensions) {
        patterns += (patterns.empty() ? "*." : ";*.") + std::string(known) + ";*." +
                    inCase(known, std::toupper);
    }
    return patterns;
}

// The photo files directly inside `folder`, by name.
std::vector<std::string> photosIn(const std::string& folder) {
    std::vector<std::string> photos;
    // With the error_code overloads, a folder that cannot be listed gives no photos instead of
    // throwing, and an entry whose type cannot be read counts as not a regular file.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.is_regular_file(error) && isPhotoFile(entry.path())) {
            photos.push_back(entry.path().string());
        }
    }
    // Sorting the full path strings puts the photos of one folder in name order.
    std::sort(photos.begin(), photos.end());
    return photos;
}

// The files of `paths`, with the photos of the folders among them in place of the folders.
std::vector<std::string> photoFiles(const std::vector<std::string>& paths) {
    std::vector<std::string> files;
    for (const std::string& path : paths) {
        // Folders are expanded one level deep. Anything else, including a path that does not
        // exist, is passed on unchanged.
        if (std::filesystem::is_directory(path)) {
            const std::vector<std::string> inside = photosIn(path);
            files.insert(files.end(), inside.begin(), inside.end());
        } else {
            files.push_back(path);
        }
    }
    return files;
}

std::string fileName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

}  // namespace

PhotosPresenter::PhotosPresenter(TrackHost& host, geotag::PhotoMetadata& metadata, StepWork& steps,
                                 int cameraZoneHours)
    : host_(host), work_(metadata, steps), cameraZone_(cameraZoneHours) {
    // work_ is a member, so the callback capturing `this` cannot outlive the presenter.
    work_.progressed = [this](int done, int total) { workProgressed(done, total); };
}

void PhotosPresenter::setCameraZone(int hours) {
    // std::exchange returns the old value, so setting the same zone again does not make the plan
    // again. The next four setters follow the same rule.
    if (std::exchange(cameraZone_, hours) != hours) {
        replan();
    }
}

void PhotosPresenter::setClockOffset(int seconds) {
    if (std::exchange(clockOffset_, seconds) != seconds) {
        replan();
    }
}

void PhotosPresenter::setMaxGap(int seconds) {
    if (std::exchange(maxGap_, seconds) != seconds) {
        replan();
    }
}

void PhotosPresenter::setOverwrite(bool overwrite) {
    if (std::exchange(overwrite_, overwrite) != overwrite) {
        replan();
    }
}

void PhotosPresenter::setDestination(int destination) {
    // The int is the index into photos_captions::kDestinations, which is in the order of
    // geotag::Destination.
    const auto chosen = static_cast<geotag::Destination>(destination);
    if (std::exchange(destination_, chosen) != chosen) {
        replan();
    }
}

geotag::GeotagSettings PhotosPresenter::settings() const {
    geotag::GeotagSettings chosen;
    // The settings are built from the current fields on each call, so plans, writes and
    // corrections all use the values as they are at that moment.
    chosen.cameraZone = std::chrono::hours(cameraZone_);
    chosen.cameraOffset = std::chrono::seconds(clockOffset_);
    chosen.maxGap = std::chrono::seconds(maxGap_);
    chosen.overwrite = overwrite_;
    chosen.destination = destination_;
    return chosen;
}

std::vector<PlanRow> PhotosPresenter::rows() const {
    std::vector<PlanRow> shown;
    shown.reserve(plan_.size());
    for (const geotag::PhotoPlan& plan : plan_) {
        PlanRow row;
        // A photo without a time gets an empty "Taken" cell. The hints repeat the cells, except
        // that the first hint holds the full path instead of the file name.
        row.cells = {fileName(plan.path), plan.time ? geotag::utcText(*plan.time) : std::string(),
                     said::outcome(plan), said::place(plan)};
        row.hints = row.cells;
        row.hints[0] = plan.path;
        shown.push_back(std::move(row));
    }
    return shown;
}

bool PhotosPresenter::writeEnabled() const {
    return std::any_of(plan_.begin(), plan_.end(), [](const auto& plan) {
        // Becomes false once every placed photo has been written, so writing again has nothing to
        // do.
        return plan.outcome == geotag::Outcome::Placed && !plan.written;
    });
}

bool PhotosPresenter::isPhotoRow(std::optional<std::size_t> row) const {
    // The row must index both photos_ and plan_, because callers read from either one.
    return row && *row < photos_.size() && *row < plan_.size();
}

bool PhotosPresenter::correctionEnabled(std::optional<std::size_t> row) const {
    return isPhotoRow(row) && plan_[*row].time.has_value();
}

void PhotosPresenter::replan() {
    // While photos are read or written the plan stays as the work began; it
    // is made again once the work is done.
    replanAfterWork_ = work_.running();
    if (replanAfterWork_) {
        return;
    }
    geotag::TrackPointSink sink;
    // heldTracks_ is copied before the points move into the timeline. Writing and the place
    // correction later build their timelines from heldTracks_, so they use the same points the
    // plan was made on.
    const std::string unread = host_.writeHeldTracks(sink);
    heldTracks_ = sink.tracks;
    const geotag::TrackTimeline tracks(std::move(sink.tracks));
    plan_ = geotag::planGeotags(photos_, tracks, settings());
    // The map shows the tracks before there are photos.
    show(Part::Plan);
    if (photos_.empty()) {
        tell(said::kAddPhotos);
        return;
    }
    // Only placed photos are counted; skipped and unreadable photos still count in the total.
    const auto placed = std::count_if(plan_.begin(), plan_.end(), [](const auto& plan) {
        return plan.outcome == geotag::Outcome::Placed;
    });
    tell(said::planned(placed, plan_.size(), tracks.pointCount(), unread));
}

bool PhotosPresenter::addPhotos(const std::vector<std::string>& paths) {
    if (work_.running()) {
        return false;
    }
    std::vector<std::string> files = photoFiles(paths);
    // Nothing to read, for example an empty selection or folders without photos, starts no work
    // and counts as success.
    if (files.empty()) {
        return true;
    }
    beginWork(said::kReading);
    // The photos read are appended after those already held, and a stop keeps only those read
    // before it.
    return work_.read(std::move(files), [this](std::vector<geotag::Photo> read) {
        endWork();
        std::move(read.begin(), read.end(), std::back_inserter(photos_));
        replan();
    });
}

void PhotosPresenter::chooseFiles() {
    form::FileDialogOptions options;
    options.filter = said::photoFilesFilter(photoPatterns());
    addPhotos(host_.dialogs().openFileNames(options));
}

void PhotosPresenter::chooseFolder() {
    if (const std::optional<std::string> folder = host_.dialogs().chooseFolder({})) {
        addPhotos({*folder});
    }
}

void PhotosPresenter::clear() {
    photos_.clear();
    replan();
}

void PhotosPresenter::writePositions() {
    beginWork(said::kWriting);
    // The work gets its own copies of the plan and photos, and a shared snapshot of the held
    // tracks, so nothing it uses can change while it runs.
    auto tracks = std::make_shared<const geotag::TrackTimeline>(heldTracks_);
    work_.write(plan_, photos_, std::move(tracks), settings(), backup_,
                [this](WrittenPhotos written) {
                    endWork();
                    photos_ = std::move(written.photos);
                    plan_ = std::move(written.plans);
                    // A setting changed during the write left the plan as it was when the write
                    // began, so the plan is made again here.
                    if (replanAfterWork_) {
                        replan();
                    } else {
                        show(Part::Plan);
                    }
                    // The written text is told after replan, so it replaces the plan summary that
                    // replan just told.
                    showWritten(written);
                });
}

void PhotosPresenter::showWritten(const WrittenPhotos& written) {
    tell(said::written(written));
}

void PhotosPresenter::removePositions(const std::vector<std::size_t>& rows) {
    std::vector<std::size_t> chosen;
    // Rows past the photos are dropped before sorting. For example, rows {5, 1} with three photos
    // leave {1}; if photo 1 holds no position, nothing is left and the page says so.
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(chosen),
                 [this](std::size_t row) { return row < photos_.size(); });
    if (chosen.empty()) {
        for (std::size_t i = 0; i < photos_.size(); ++i) {
            chosen.push_back(i);
        }
    }
    std::sort(chosen.begin(), chosen.end());
    std::erase_if(chosen, [this](std::size_t i) { return !photos_[i].read.tags.hasPosition; });
    if (chosen.empty()) {
        tell(said::kNoPositionHeld);
        return;
    }
    // Any answer other than Yes gives up without touching the photos.
    if (host_.dialogs().messageBox(said::removeQuestion(chosen.size()), host_.caption(),
                                   form::MessageButtons::YesNo) != form::MessageAnswer::Yes) {
        return;
    }
    beginWork(said::kRemoving);
    work_.remove(photos_, std::move(chosen), backup_, [this](RemovedPhotos removed) {
        endWork();
        photos_ = std::move(removed.photos);
        replan();
        // The removal text is told after replan, so it stays in place of the plan summary.
        tell(said::removed(removed));
    });
}

std::optional<ClockPhoto> PhotosPresenter::clockPhoto(std::optional<std::size_t> row) const {
    if (!correctionEnabled(row)) {
        return std::nullopt;
    }
    const geotag::Photo& chosen = photos_[*row];
    // The time is passed as the photo holds it, together with the zone currently set, so the
    // dialog can show both.
    return ClockPhoto{chosen.path, chosen.read.tags.dateTimeOriginal, cameraZone_};
}

void PhotosPresenter::takeLoggerTime(std::size_t row, std::chrono::sys_seconds loggerTime) {
    // A row past the photos is ignored without any status text.
    if (row < photos_.size()) {
        takeCorrection(
            geotag::offsetFromLoggerClock(photos_[row].read.tags, loggerTime, settings()));
    }
}

bool PhotosPresenter::pickPlace(std::optional<std::size_t> row) {
    if (!isPhotoRow(row)) {
        return false;
    }
    tell(said::clickWhereTaken(fileName(plan_[*row].path)));
    return true;
}

void PhotosPresenter::placeNotPicked() {
    tell(said::kPlaceNotPicked);
}

void PhotosPresenter::takePlace(std::optional<std::size_t> row, double latitude, double longitude) {
    if (!row || *row >= photos_.size()) {
        tell(said::kChoosePhotoFirst);
        return;
    }
    // Built from heldTracks_, so the correction is found on the tracks the plan uses.
    const geotag::TrackTimeline tracks(heldTracks_);
    takeCorrection(
        geotag::offsetFromPlace(photos_[*row].read.tags, tracks, latitude, longitude, settings()));
}

void PhotosPresenter::takeCorrection(const geotag::ClockOffset& found) {
    if (!found.offset) {
        tell(said::noCorrection(found.reason));
        return;
    }
    const auto seconds = found.offset->count();
    // The bound is 10 * 366 * 24 * 3600 = 316,224,000 s either way, so a found offset of
    // 400,000,000 s is refused. The bound also keeps the cast below within int.
    if (seconds < -kMostOffsetSeconds || seconds > kMostOffsetSeconds) {
        tell(said::correctionTooLarge(seconds));
        return;
    }
    // Unchanged, the plan is still made again to say where the photos are.
    clockOffset_ = static_cast<int>(seconds);
    // Settings is shown so the correction field takes the new value before the plan follows.
    show(Part::Settings);
    replan();
}

void PhotosPresenter::beginWork(const std::string& doing) {
    working_ = true;
    doing_ = doing;
    // Clearing the progress makes the status read "Writing..." until the first photo is done.
    progress_.reset();
    show(Part::Work);
    tell(said::working(doing_, progress_));
}

void PhotosPresenter::workProgressed(int done, int total) {
    progress_ = {done, total};
    show(Part::Work);
    tell(said::working(doing_, progress_));
}

void PhotosPresenter::endWork() {
    working_ = false;
    // No status text is told here; the done callback tells the outcome.
    progress_.reset();
    show(Part::Work);
}

void PhotosPresenter::tell(const std::string& text) {
    status_ = text;
    show(Part::Status);
}

void PhotosPresenter::show(Part part) {
    // `changed` may be empty, for example before the page connects to it.
    if (changed) {
        changed(part);
    }
}

}  // namespace tramor::pages
