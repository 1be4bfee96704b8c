#pragma once

#include <deque>
#include <functional>
#include <utility>

#include "pages/background_work.h"

namespace tramor::pages {

// Background work for tests: a job runs at once on the caller's thread,
// unless jobs are held; held jobs run when the test lets them, one by one.
class InlineWork : public BackgroundWork {
  public:
    void post(std::function<void()> work, std::function<void()> done) override {
        if (holding) {
            held_.push_back({std::move(work), std::move(done)});
            return;
        }
        work();
        done();
    }
    void await(std::function<void()> work) override {
        runHeld();
        work();
        ++awaited;
    }
    // Runs the oldest held job; false when none is held.
    bool runNext() {
        if (held_.empty()) {
            return false;
        }
        auto [work, done] = std::move(held_.front());
        held_.pop_front();
        work();
        done();
        return true;
    }
    void runHeld() {
        while (runNext()) {
        }
    }
    std::size_t heldCount() const { return held_.size(); }

    bool holding = false;
    int awaited = 0;

  private:
    std::deque<std::pair<std::function<void()>, std::function<void()>>> held_;
};

// Step work for tests: a run goes through all its steps at once, unless it is
// held; a held run goes on when the test lets it.
class InlineSteps : public StepWork {
  public:
    bool start(int total, std::function<void(int)> step, std::function<void(int, int)> progress,
               std::function<void(int)> done) override {
        if (running_) {
            return false;
        }
        running_ = true;
        stopping_ = false;
        total_ = total;
        step_ = std::move(step);
        progress_ = std::move(progress);
        done_ = std::move(done);
        next_ = 0;
        if (!holding) {
            finish();
        }
        return true;
    }
    void stop() override { stopping_ = true; }
    bool running() const override { return running_; }
    // Runs the held run's steps up to `count` in all, or to its end.
    void runSteps(int count) {
        for (; next_ < total_ && next_ < count && !stopping_; ++next_) {
            step_(next_);
            if (progress_) {
                progress_(next_ + 1, total_);
            }
        }
    }
    // Runs what is left of the run, then ends it.
    void finish() {
        runSteps(total_);
        running_ = false;
        auto done = std::move(done_);
        done(next_);
    }

    bool holding = false;

  private:
    bool running_ = false;
    bool stopping_ = false;
    int total_ = 0;
    int next_ = 0;
    std::function<void(int)> step_;
    std::function<void(int, int)> progress_;
    std::function<void(int)> done_;
};

}  // namespace tramor::pages
