/*
 * Runs work off the window's thread in two ways. StepWorker starts a thread for each run, which
 * calls the step for each index until the total is reached or stopping_ is set; it sends progress
 * back to this object's thread and reports how many steps finished when the thread ends. Only one
 * run goes at a time. BackgroundWorker keeps one long-lived thread and queues jobs to it in order,
 * sending each job's done back to its own thread; await blocks in a nested loop until that done
 * arrives.
 */
#include "qt/step_worker.h"

#include <QEventLoop>
#include <memory>
#include <utility>

#include "qt/input_refusal.h"

namespace tramor::qt {

StepWorker::~StepWorker() {
    if (worker_ != nullptr) {
        stop();
        // The thread may still be inside a step, so it is waited for before it is deleted.
        worker_->wait();
        delete worker_;
    }
}

bool StepWorker::start(int total, std::function<void(int)> step,
                       std::function<void(int, int)> progress, std::function<void(int)> done) {
    if (worker_ != nullptr) {
        return false;
    }
    stopping_ = false;
    // The count is shared so the finished handler can read it; it is written only on the worker
    // thread and read after the thread has ended.
    auto finished = std::make_shared<int>(0);
    worker_ = QThread::create([this, total, step = std::move(step), progress = std::move(progress),
                               finished] {
        for (int i = 0; i < total && !stopping_; ++i) {
            step(i);
            *finished = i + 1;
            // Queued to the window's thread, where this object lives.
            if (progress) {
                QMetaObject::invokeMethod(
                    this, [progress, i, total] { progress(i + 1, total); }, Qt::QueuedConnection);
            }
        }
    });
    connect(worker_, &QThread::finished, this, [this, done = std::move(done), finished] {
        // The thread object is deleted later because this handler runs from its finished signal;
        // clearing the pointer first lets done start another run.
        worker_->deleteLater();
        worker_ = nullptr;
        done(*finished);
    });
    worker_->start();
    return true;
}

BackgroundWorker::BackgroundWorker(QObject* parent) : QObject(parent), jobs_(new QObject) {
    // The jobs' object lives on the thread, so the calls queued to it run there one after another.
    jobs_->moveToThread(&thread_);
    thread_.start();
}

BackgroundWorker::~BackgroundWorker() {
    thread_.quit();
    // Queued jobs that have not started when the thread quits do not run; the wait lets a running
    // job end before the object is deleted.
    thread_.wait();
    delete jobs_;
}

void BackgroundWorker::post(std::function<void()> work, std::function<void()> done) {
    QMetaObject::invokeMethod(
        jobs_,
        [this, work = std::move(work), done = std::move(done)]() mutable {
            work();
            // What the job held goes on this thread, where it was used.
            work = nullptr;
            QMetaObject::invokeMethod(this, std::move(done), Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void BackgroundWorker::await(std::function<void()> work) {
    QEventLoop waiting;
    // What the job is done with comes through this loop, never before it runs.
    post(std::move(work), [&waiting] { waiting.quit(); });
    const InputRefusal refusal;
    waiting.exec();
}

}  // namespace tramor::qt
