#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "geotag/geotag_plan.h"
#include "geotag/photo_metadata.h"
#include "pages/background_work.h"

namespace tramor::pages {

// What writing the positions did: the plans with their write errors, and the
// photos read again where they were written.
struct WrittenPhotos {
    std::vector<geotag::PhotoPlan> plans;
    std::vector<geotag::Photo> photos;
    int written = 0;
    int failures = 0;
    int stopped = 0;  // placed photos left unwritten by a stop
};

// What taking positions off did: the photos read again, and why some could not be.
struct RemovedPhotos {
    std::vector<geotag::Photo> photos;
    int removed = 0;
    std::vector<std::string> failures;  // "PHOTO: reason"
};

// Reads photos, or writes their positions, on step work one photo at a
// time. A stop comes between two photos: each is written whole or not at
// all. One job runs at a time; the page does not touch the metadata while it
// runs.
class PhotoWork {
  public:
    PhotoWork(geotag::PhotoMetadata& metadata, StepWork& steps)
        : metadata_(metadata), steps_(steps) {}

    // Told after each photo: how many of how many are done.
    std::function<void(int, int)> progressed;

    // Reads the photos' metadata; `done` gets those read before any stop.
    // False when a job is running.
    bool read(std::vector<std::string> paths, std::function<void(std::vector<geotag::Photo>)> done);
    // Writes the positions of the placed photos of `plans` not written yet, made from
    // `photos` in the same order on `tracks` with `settings`; `done` gets what was done.
    bool write(std::vector<geotag::PhotoPlan> plans, std::vector<geotag::Photo> photos,
               std::shared_ptr<const geotag::TrackTimeline> tracks, geotag::GeotagSettings settings,
               bool keepBackup, std::function<void(WrittenPhotos)> done);
    // Takes the positions off the photos of `photos` at `chosen`.
    bool remove(std::vector<geotag::Photo> photos, std::vector<std::size_t> chosen, bool keepBackup,
                std::function<void(RemovedPhotos)> done);
    void stop() { steps_.stop(); }
    bool running() const { return steps_.running(); }

  private:
    bool start(int total, std::function<void(int)> step, std::function<void(int)> done);

    geotag::PhotoMetadata& metadata_;
    StepWork& steps_;
};

}  // namespace tramor::pages
