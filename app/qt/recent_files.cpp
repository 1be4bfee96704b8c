/*
 * Keeps the recent paths as one settings value: list splits it, add rewrites it with the new path
 * at the front, and startFolder walks it newest first. Without settings, the list is empty and add
 * does nothing.
 */
#include "qt/recent_files.h"

#include <QDir>
#include <QFileInfo>

namespace tramor::qt {

namespace {

constexpr const char* kSetting = "RecentFiles";
// Paths are kept on one settings line, apart by a character no path holds here.
constexpr QChar kSeparator('\t');

}  // namespace

QStringList RecentFiles::list() const {
    if (settings_ == nullptr) {
        return {};
    }
    return QString::fromStdString(settings_->read(kSetting)).split(kSeparator, Qt::SkipEmptyParts);
}

void RecentFiles::add(const QString& path) {
    // A path that holds the separator would split into two on reading, so it is not kept.
    if (settings_ == nullptr || path.contains(kSeparator)) {
        return;
    }
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList files = list();
    // Removing before prepending moves a path already in the list to the front instead of keeping
    // it twice; the oldest entries past kKept fall off the end.
    files.removeAll(absolute);
    files.prepend(absolute);
    while (files.size() > kKept) {
        files.removeLast();
    }
    settings_->write(kSetting, files.join(kSeparator).toStdString());
}

QString RecentFiles::startFolder() const {
    for (const QString& file : list()) {
        const QDir folder = QFileInfo(file).absoluteDir();
        if (folder.exists()) {
            return folder.path();
        }
    }
    return QDir::homePath();
}

}  // namespace tramor::qt
