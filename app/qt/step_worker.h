#pragma once

#include <QObject>
#include <QThread>
#include <atomic>
#include <functional>

#include "pages/background_work.h"

namespace tramor::qt {

// Long work done one step at a time on a worker thread, so that the window
// keeps painting and shows how far it is. A stop comes between two steps.
// One run at a time.
class StepWorker : public QObject, public pages::StepWork {
    Q_OBJECT
  public:
    using QObject::QObject;
    // Stops a running job and waits for the step at hand.
    ~StepWorker() override;

    bool start(int total, std::function<void(int)> step, std::function<void(int, int)> progress,
               std::function<void(int)> done) override;
    void stop() override { stopping_ = true; }
    bool running() const override { return worker_ != nullptr; }

  private:
    QThread* worker_ = nullptr;
    std::atomic<bool> stopping_{false};
};

// A page's jobs on a worker thread of their own, one at a time in the order
// they come; what a job is done with comes back on the window's thread.
class BackgroundWorker : public QObject, public pages::BackgroundWork {
    Q_OBJECT
  public:
    explicit BackgroundWorker(QObject* parent = nullptr);
    // Waits for the job at hand; the jobs not begun are dropped, and so is
    // what the jobs done are done with.
    ~BackgroundWorker() override;

    void post(std::function<void()> work, std::function<void()> done) override;
    void await(std::function<void()> work) override;

  private:
    QThread thread_;
    // Lives on the worker thread: the jobs are its queued calls.
    QObject* jobs_;
};

}  // namespace tramor::qt
