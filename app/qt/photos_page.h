#pragma once

#include <QWidget>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "geotag/photo_metadata.h"
#include "main_form.h"
#include "map/page_bridge.h"
#include "pages/photos_presenter.h"
#include "qt/step_worker.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace tramor::qt {

class PhotoMap;

// The "Photos" page: the widgets of the photos' presenter, with a map beside
// the plan that shows the placed photos on the tracks and takes the place
// where a photo was taken. Photos are read and written on a worker thread.
class PhotosPage : public QWidget {
    Q_OBJECT
  public:
    // The camera's zone is first `cameraZoneHours`, for photos that hold none.
    PhotosPage(TfmMain& form, geotag::PhotoMetadata& metadata, int cameraZoneHours,
               QWidget* parent = nullptr);
    PhotosPage(std::unique_ptr<pages::TrackHost> host, map::PageBridge& maps,
               geotag::PhotoMetadata& metadata, int cameraZoneHours, QWidget* parent = nullptr);

    // Adds the photos, and the JPEG, PNG and WebP photos of the folders, to
    // the plan once they are read; false while other photos are read or written.
    bool addPhotos(const std::vector<std::string>& paths) { return presenter_.addPhotos(paths); }
    const std::vector<geotag::PhotoPlan>& plan() const { return presenter_.plan(); }
    QString statusText() const;

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    QWidget* buildSettings();
    QWidget* buildActions();
    QWidget* buildProgress();
    void show(pages::PhotosPresenter::Part part);
    void showPlan();
    void showSettings();
    // While photos are read or written, only "Stop" may be used.
    void showWork();
    std::vector<std::size_t> selectedRows() const;
    // The one photo selected, by its place in the plan; empty otherwise.
    std::optional<std::size_t> selectedPhoto() const;
    void takeCorrectionFromLoggerClock();
    // The map beside the plan (in photos_page_map.cpp); returns the two in a splitter.
    QWidget* buildMapBeside(QWidget* plan, map::PageBridge& maps);
    QPushButton* buildPlacePick();
    void updateMap();
    // Highlights the chosen photo's marker and enables what needs one photo with a time.
    void followSelection();
    void pickPlace();

    std::unique_ptr<pages::TrackHost> host_;
    pages::PhotosPresenter presenter_;
    // Gone before the presenter: its steps use it.
    StepWorker steps_;
    QSpinBox* cameraZone_ = nullptr;
    QSpinBox* clockOffset_ = nullptr;
    QSpinBox* maxGap_ = nullptr;
    QCheckBox* overwrite_ = nullptr;
    QComboBox* destination_ = nullptr;
    QCheckBox* backup_ = nullptr;
    QTableWidget* table_ = nullptr;
    QPushButton* write_ = nullptr;
    QPushButton* fromClock_ = nullptr;
    QWidget* settingsBox_ = nullptr;
    QWidget* actionsBox_ = nullptr;
    QWidget* progressBox_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* status_ = nullptr;
    PhotoMap* map_ = nullptr;
    QPushButton* fromPlace_ = nullptr;
};

}  // namespace tramor::qt
