#pragma once

#include <QObject>
#include <string>
#include <vector>

#include "qt/step_worker.h"

namespace tramor::qt {

// What an import of several files did.
struct ImportTally {
    int files = 0;
    int added = 0;
    int duplicates = 0;
    int replaced = 0;
    // The files that were refused and the notices of damaged ones, one line each.
    std::vector<std::string> problems;
};

// Adds track files to the library on a worker thread, so that the window
// keeps painting through a long import. The worker opens the library file on
// its own connection; nothing of the window's is shared with it.
class LibraryImport : public QObject {
    Q_OBJECT
  public:
    // A running import stops between two files when this goes: the library
    // file stays sound, since every file is one transaction.
    explicit LibraryImport(QObject* parent = nullptr);

    // Starts adding `files`; false when an import is already running.
    bool start(const std::string& libraryPath, const std::vector<std::string>& files,
               int timeZoneHours);
    bool running() const { return worker_.running(); }

  signals:
    // After each file: how many of how many are done.
    void progressed(int done, int total);
    void finished(const tramor::qt::ImportTally& tally);

  private:
    StepWorker worker_;
};

}  // namespace tramor::qt
