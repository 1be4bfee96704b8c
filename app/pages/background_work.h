#pragma once

#include <functional>

namespace tramor::pages {

// Slow work of a page, done off the window's thread one job at a time, in
// the order the jobs come. The window's thread hands a job over and goes on
// painting; the job's `done` comes back on the window's thread. A job never
// shares what it uses with the window's thread while it runs.
class BackgroundWork {
  public:
    virtual ~BackgroundWork() = default;
    // Runs `work` off the window's thread after the jobs before it, then `done` on the window's
    // thread.
    virtual void post(std::function<void()> work, std::function<void()> done) = 0;
    // Runs `work` as `post` does and returns once it is done; meanwhile the
    // window paints and takes no input, as during a transfer with the device.
    virtual void await(std::function<void()> work) = 0;
};

// Long work done one step at a time off the window's thread, so that the
// window keeps painting and shows how far it is. A stop comes between two
// steps. One run at a time.
class StepWork {
  public:
    virtual ~StepWork() = default;
    // Runs `step` for 0 .. total - 1, `progress(done, total)` after each step
    // and then `done` with how many steps ran; both on the window's thread.
    // False when a run is under way.
    virtual bool start(int total, std::function<void(int)> step,
                       std::function<void(int, int)> progress, std::function<void(int)> done) = 0;
    // Safe from any thread, the steps' own included.
    virtual void stop() = 0;
    virtual bool running() const = 0;
};

}  // namespace tramor::pages
