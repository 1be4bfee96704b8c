#pragma once

#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "geotag/geotag_plan.h"
#include "geotag/photo_metadata.h"
#include "main_form.h"
#include "qt/photo_work.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace tramor::qt {

// The "Photos" page: photos placed on the tracks the window holds. The plan
// shows where each photo would go, or why it would not, and follows the
// camera's zone, the clock correction and the maximum gap as the user changes
// them; nothing is written before "Write positions". Photos are read and
// written on a worker thread, with the progress shown and a way to stop.
class PhotosPage : public QWidget {
    Q_OBJECT
  public:
    // The camera's zone is first `cameraZoneHours`, for photos that hold none.
    PhotosPage(TfmMain& form, geotag::PhotoMetadata& metadata, int cameraZoneHours,
               QWidget* parent = nullptr);

    // Adds the photos, and the JPEG, PNG and WebP photos of the folders, to
    // the plan once they are read; false while other photos are read or written.
    bool addPhotos(const std::vector<std::string>& paths);
    const std::vector<geotag::PhotoPlan>& plan() const { return plan_; }
    QString statusText() const;

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    QWidget* buildSettings(int cameraZoneHours);
    QWidget* buildActions();
    QWidget* buildProgress();
    void chooseFiles();
    void chooseFolder();
    void clearPhotos();
    geotag::GeotagSettings settings() const;
    // Makes the plan again from the photos read and the tracks held now.
    void replan();
    void showPlan();
    void writePositions();
    void showWritten(const WrittenPhotos& written);
    // The one photo selected, by its place in the plan; empty otherwise.
    std::optional<std::size_t> selectedPhoto() const;
    void takeCorrectionFromLoggerClock();
    void enableClockButton();
    // While photos are read or written, only "Stop" may be used.
    void showWork(const QString& doing);
    void endWork();

    TfmMain& form_;
    PhotoWork work_;
    std::vector<geotag::Photo> photos_;
    std::vector<geotag::PhotoPlan> plan_;
    QSpinBox* cameraZone_ = nullptr;
    QSpinBox* clockOffset_ = nullptr;
    QSpinBox* maxGap_ = nullptr;
    QCheckBox* overwrite_ = nullptr;
    QCheckBox* backup_ = nullptr;
    QTableWidget* table_ = nullptr;
    QPushButton* write_ = nullptr;
    QPushButton* fromClock_ = nullptr;
    QWidget* settingsBox_ = nullptr;
    QWidget* actionsBox_ = nullptr;
    QWidget* progressBox_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QString doing_;
    QLabel* status_ = nullptr;
};

}  // namespace tramor::qt
