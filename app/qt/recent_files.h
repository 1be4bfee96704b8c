#pragma once

#include <QString>
#include <QStringList>

#include "form/settings.h"

namespace tramor::qt {

// The files last opened or saved, newest first, kept in the settings across
// runs; the folder of the newest is where the file dialogs start.
class RecentFiles {
  public:
    static constexpr int kKept = 8;

    explicit RecentFiles(form::Settings* settings) : settings_(settings) {}

    void add(const QString& path);
    QStringList list() const;
    // The folder of the newest file that still exists, else the home folder.
    QString startFolder() const;

  private:
    form::Settings* settings_;
};

}  // namespace tramor::qt
