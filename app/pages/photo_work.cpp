/*
 * Runs photo jobs on step work: reading metadata, writing geotags and removing them, one photo per
 * step. Each job reports progress through the optional progressed callback. Each job keeps its
 * results in a shared object that its steps fill and its done callback hands on, so the results
 * outlive the call that started them. The done callback gets the count of finished steps and uses
 * it to trim or mark what a stopped run did not reach.
 */
#include "pages/photo_work.h"

#include <memory>
#include <utility>

namespace tramor::pages {

// Returns the step work's answer. The progress lambda checks progressed at each report, so the
// callback may be set or cleared during a run.
bool PhotoWork::start(int total, std::function<void(int)> step, std::function<void(int)> done) {
    return steps_.start(
        total, std::move(step),
        [this](int finished, int all) {
            if (progressed) {
                progressed(finished, all);
            }
        },
        std::move(done));
}

bool PhotoWork::read(std::vector<std::string> paths,
                     std::function<void(std::vector<geotag::Photo>)> done) {
    // One slot per path; step i fills slot i.
    auto photos = std::make_shared<std::vector<geotag::Photo>>(paths.size());
    auto step = [this, photos, paths = std::move(paths)](int i) {
        const auto at = static_cast<std::size_t>(i);
        (*photos)[at] = {paths[at], metadata_.read(paths[at])};
    };
    const int total = static_cast<int>(photos->size());
    return start(total, std::move(step), [photos, done = std::move(done)](int finished) {
        // Keeps the first `finished` slots: with 10 paths stopped after 4 steps, 4 photos are
        // handed on.
        photos->resize(static_cast<std::size_t>(finished));
        done(std::move(*photos));
    });
}

bool PhotoWork::write(std::vector<geotag::PhotoPlan> plans, std::vector<geotag::Photo> photos,
                      std::shared_ptr<const geotag::TrackTimeline> tracks,
                      geotag::GeotagSettings settings, bool keepBackup,
                      std::function<void(WrittenPhotos)> done) {
    auto result = std::make_shared<WrittenPhotos>();
    result->plans = std::move(plans);
    result->photos = std::move(photos);
    auto placed = std::make_shared<std::vector<std::size_t>>();
    // Only placed plans not yet written become steps; step i works on the plan at placed[i].
    for (std::size_t i = 0; i < result->plans.size(); ++i) {
        if (result->plans[i].outcome == geotag::Outcome::Placed && !result->plans[i].written) {
            placed->push_back(i);
        }
    }
    auto step = [this, result, placed, tracks, settings, keepBackup](int i) {
        const std::size_t at = (*placed)[static_cast<std::size_t>(i)];
        geotag::PhotoPlan& plan = result->plans[at];
        if (!geotag::writeGeotag(plan, result->photos[at], {*tracks, settings}, metadata_,
                                 keepBackup)) {
            // A failed write is counted and leaves the photo's read data as it was.
            ++result->failures;
            return;
        }
        ++result->written;
        // The photo holds its position now: planned again, it is planned as such.
        result->photos[at].read = metadata_.read(plan.path);
    };
    const int total = static_cast<int>(placed->size());
    return start(total, std::move(step), [result, placed, done = std::move(done)](int finished) {
        // Plans from `finished` onward were never reached: with 5 to write and 2 finished, 3 are
        // marked stopped.
        for (auto i = static_cast<std::size_t>(finished); i < placed->size(); ++i) {
            result->plans[(*placed)[i]].writeError = "stopped before it was written";
            ++result->stopped;
        }
        done(std::move(*result));
    });
}

bool PhotoWork::remove(std::vector<geotag::Photo> photos, std::vector<std::size_t> chosen,
                       bool keepBackup, std::function<void(RemovedPhotos)> done) {
    auto result = std::make_shared<RemovedPhotos>();
    result->photos = std::move(photos);
    auto step = [this, result, chosen, keepBackup](int i) {
        geotag::Photo& photo = result->photos[chosen[static_cast<std::size_t>(i)]];
        // Whether the photo had a position is taken before removal, so `removed` counts only
        // photos that held one.
        const bool held = photo.read.tags.hasPosition;
        if (const std::string error = geotag::removeGeotag(photo, metadata_, keepBackup);
            !error.empty()) {
            // Failures are kept as the path and its error.
            result->failures.push_back(photo.path + ": " + error);
        } else if (held) {
            ++result->removed;
        }
    };
    const int total = static_cast<int>(chosen.size());
    // The finished count is ignored; a stopped run hands back the photos as the steps left them.
    return start(total, std::move(step),
                 [result, done = std::move(done)](int) { done(std::move(*result)); });
}

}  // namespace tramor::pages
