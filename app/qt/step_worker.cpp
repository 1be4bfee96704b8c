#include "qt/step_worker.h"

#include <memory>
#include <utility>

namespace tramor::qt {

StepWorker::~StepWorker() {
    if (worker_ != nullptr) {
        stop();
        worker_->wait();
        delete worker_;
    }
}

bool StepWorker::start(int total, std::function<void(int)> step, std::function<void(int)> done) {
    if (worker_ != nullptr) {
        return false;
    }
    stopping_ = false;
    auto finished = std::make_shared<int>(0);
    worker_ = QThread::create([this, total, step = std::move(step), finished] {
        for (int i = 0; i < total && !stopping_; ++i) {
            step(i);
            *finished = i + 1;
            // Queued to the window's thread, where this object lives.
            emit progressed(i + 1, total);
        }
    });
    connect(worker_, &QThread::finished, this, [this, done = std::move(done), finished] {
        worker_->deleteLater();
        worker_ = nullptr;
        done(*finished);
    });
    worker_->start();
    return true;
}

}  // namespace tramor::qt
