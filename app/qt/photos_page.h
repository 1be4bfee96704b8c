#pragma once

#include <QWidget>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "geotag/clock_offset.h"
#include "geotag/geotag_plan.h"
#include "geotag/photo_metadata.h"
#include "main_form.h"
#include "qt/photo_work.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace tramor::qt {

class PhotoMap;

// The "Photos" page: photos placed on the tracks the window holds. The plan
// shows where each photo would go, or why it would not, and follows the
// camera's zone, the clock correction and the maximum gap as the user changes
// them; nothing is written before "Write positions". A map beside the plan
// shows the placed photos on the tracks. The clock correction can be found
// from a photo of the logger's clock or from the place where a photo was
// taken. Photos are read and written on a worker thread, with the progress
// shown and a way to stop.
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
    std::vector<std::size_t> chosenPhotos() const;
    // Asks, then takes the positions off the chosen photos.
    void removePositions();
    void showWritten(const WrittenPhotos& written);
    // The one photo selected, by its place in the plan; empty otherwise.
    std::optional<std::size_t> selectedPhoto() const;
    void takeCorrectionFromLoggerClock();
    // Sets the correction found, or says why there is none.
    void takeCorrection(const geotag::ClockOffset& found);
    // While photos are read or written, only "Stop" may be used.
    void showWork(const QString& doing);
    void endWork();
    // The map beside the plan (in photos_page_map.cpp); returns the two in a splitter.
    QWidget* buildMapBeside(QWidget* plan);
    QPushButton* buildPlacePick();
    void updateMap();
    // Highlights the chosen photo's marker and enables what needs one photo with a time.
    void followSelection();
    void pickPlace();
    void takePlace(double latitude, double longitude);

    TfmMain& form_;
    PhotoWork work_;
    std::vector<geotag::Photo> photos_;
    std::vector<geotag::PhotoPlan> plan_;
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
    QString doing_;
    bool replanAfterWork_ = false;
    QLabel* status_ = nullptr;
    PhotoMap* map_ = nullptr;
    QPushButton* fromPlace_ = nullptr;
    // The points of the tracks the plan was made on, for the map and the place pick.
    std::vector<std::vector<tracks::TrackPoint>> heldTracks_;
};

}  // namespace tramor::qt
