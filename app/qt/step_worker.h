#pragma once

#include <QObject>
#include <QThread>
#include <atomic>
#include <functional>

namespace tramor::qt {

// Long work done one step at a time on a worker thread, so that the window
// keeps painting and shows how far it is. A stop comes between two steps.
// One run at a time.
class StepWorker : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
    // Stops a running job and waits for the step at hand.
    ~StepWorker() override;

    // Runs `step` for 0 .. total - 1 on the worker, then `done` with how many
    // steps ran, on this object's thread. False when a run is under way.
    bool start(int total, std::function<void(int)> step, std::function<void(int)> done);
    // Safe from any thread, the steps' own included.
    void stop() { stopping_ = true; }
    bool running() const { return worker_ != nullptr; }

  signals:
    // After each step: how many of how many are done.
    void progressed(int done, int total);

  private:
    QThread* worker_ = nullptr;
    std::atomic<bool> stopping_{false};
};

}  // namespace tramor::qt
