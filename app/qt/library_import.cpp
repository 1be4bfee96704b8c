/*
 * Runs a file-by-file import as the steps of a StepWorker, one step per file. Each step adds to a
 * shared tally, which is sent with finished.
 */
#include "qt/library_import.h"

#include "library/library.h"
#include "library/track_files.h"

#include <memory>
#include <utility>

namespace tramor::qt {

namespace {

void addFile(library::Library& library, const std::string& file, int timeZoneHours,
             ImportTally& tally) {
    std::vector<std::string> notices;
    const library::ImportResult result =
        library::importTrackFile(library, file, timeZoneHours, notices);
    // Notices are kept even when the file is refused, while the counts grow only for files that
    // went in.
    tally.problems.insert(tally.problems.end(), notices.begin(), notices.end());
    if (!result.error.empty()) {
        tally.problems.push_back(result.error);
        return;
    }
    ++tally.files;
    tally.added += result.added;
    tally.duplicates += result.duplicates;
    tally.replaced += result.replaced;
}

}  // namespace

LibraryImport::LibraryImport(QObject* parent) : QObject(parent) {
    connect(&worker_, &StepWorker::progressed, this, &LibraryImport::progressed);
}

bool LibraryImport::start(const std::string& libraryPath, const std::vector<std::string>& files,
                          int timeZoneHours) {
    auto tally = std::make_shared<ImportTally>();
    // The worker's own connection, opened on the worker before the first file.
    auto opened = std::make_shared<library::Opened>();
    // The library is opened in the first step. If that fails, the open error is the only problem
    // recorded, and the worker is stopped before any file is read.
    auto step = [this, libraryPath, files, timeZoneHours, tally, opened](int i) {
        if (i == 0) {
            *opened = library::Library::open(libraryPath);
        }
        if (!opened->library) {
            tally->problems.push_back(opened->error);
            worker_.stop();
            return;
        }
        addFile(*opened->library, files[static_cast<std::size_t>(i)], timeZoneHours, *tally);
    };
    return worker_.start(static_cast<int>(files.size()), std::move(step),
                         [this, tally, opened](int) {
                             // The library is released before the tally is sent.
                             opened->library.reset();
                             emit finished(*tally);
                         });
}

}  // namespace tramor::qt
