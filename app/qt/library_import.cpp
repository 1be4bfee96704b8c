#include "qt/library_import.h"

#include "library/library.h"
#include "library/track_files.h"

namespace tramor::qt {

namespace {

void addFile(library::Library& library, const std::string& file, int timeZoneHours,
             ImportTally& tally) {
    std::vector<std::string> notices;
    const library::ImportResult result =
        library::importTrackFile(library, file, timeZoneHours, notices);
    tally.problems.insert(tally.problems.end(), notices.begin(), notices.end());
    if (!result.error.empty()) {
        tally.problems.push_back(result.error);
        return;
    }
    ++tally.files;
    tally.added += result.added;
    tally.duplicates += result.duplicates;
}

}  // namespace

LibraryImport::~LibraryImport() {
    if (worker_ != nullptr) {
        worker_->wait();
        delete worker_;
    }
}

bool LibraryImport::start(const std::string& libraryPath, const std::vector<std::string>& files,
                          int timeZoneHours) {
    if (worker_ != nullptr) {
        return false;
    }
    auto tally = std::make_shared<ImportTally>();
    worker_ = QThread::create([this, libraryPath, files, timeZoneHours, tally] {
        const library::Opened opened = library::Library::open(libraryPath);
        if (!opened.library) {
            tally->problems.push_back(opened.error);
            return;
        }
        const int total = static_cast<int>(files.size());
        for (int i = 0; i < total; ++i) {
            addFile(*opened.library, files[static_cast<std::size_t>(i)], timeZoneHours, *tally);
            // Queued to the window's thread, where this object lives.
            emit progressed(i + 1, total);
        }
    });
    connect(worker_, &QThread::finished, this, [this, tally] {
        worker_->deleteLater();
        worker_ = nullptr;
        emit finished(*tally);
    });
    worker_->start();
    return true;
}

}  // namespace tramor::qt
