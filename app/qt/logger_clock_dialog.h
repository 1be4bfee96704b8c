#pragma once

#include <QDialog>
#include <QString>
#include <chrono>
#include <optional>
#include <string>

class QDateTimeEdit;
class QSpinBox;

namespace tramor::qt {

// Asks for the time that the logger's screen shows in a photo of it, with
// the photo beside the question so that the user can read it off.
class LoggerClockDialog : public QDialog {
    Q_OBJECT
  public:
    // `cameraTime` ("2026:05:01 10:00:25", as the photo holds it) is the
    // first answer, since the two clocks are usually close; the logger's
    // zone is first `zoneHours`.
    LoggerClockDialog(const std::string& photoPath, const std::optional<std::string>& cameraTime,
                      int zoneHours, QWidget* parent = nullptr);

    // The time the user read, in UTC.
    std::chrono::sys_seconds loggerTime() const;

  private:
    QDateTimeEdit* shown_ = nullptr;
    QSpinBox* zone_ = nullptr;
};

}  // namespace tramor::qt
