#pragma once

#include <QWidget>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "geotag/geotag_plan.h"
#include "geotag/photo_metadata.h"
#include "main_form.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace tramor::qt {

class PhotoMap;

// The "Photos" page: photos placed on the tracks the window holds. The plan
// shows where each photo would go, or why it would not, and follows the
// camera's zone, the clock correction and the maximum gap as the user changes
// them; nothing is written before "Write positions". A map beside the plan
// shows the placed photos on the tracks, and finds the clock correction from
// the place where a photo was taken.
class PhotosPage : public QWidget {
    Q_OBJECT
  public:
    // The camera's zone is first `cameraZoneHours`, for photos that hold none.
    PhotosPage(TfmMain& form, geotag::PhotoMetadata& metadata, int cameraZoneHours,
               QWidget* parent = nullptr);

    // Adds the photos, and the JPEG, PNG and WebP photos of the folders, to the plan.
    void addPhotos(const std::vector<std::string>& paths);
    const std::vector<geotag::PhotoPlan>& plan() const { return plan_; }
    QString statusText() const;

  private:
    QWidget* buildSettings(int cameraZoneHours);
    QWidget* buildActions();
    void chooseFiles();
    void chooseFolder();
    void clearPhotos();
    geotag::GeotagSettings settings() const;
    // Makes the plan again from the photos read and the tracks held now.
    void replan();
    void showPlan();
    void writePositions();
    // The map beside the plan (in photos_page_map.cpp); returns the two in a splitter.
    QWidget* buildMapBeside(QWidget* plan);
    QPushButton* buildPlacePick();
    void updateMap();
    void followSelection();
    std::optional<std::size_t> selectedRow() const;
    void pickPlace();
    void takePlace(double latitude, double longitude);

    TfmMain& form_;
    geotag::PhotoMetadata& metadata_;
    std::vector<geotag::Photo> photos_;
    std::vector<geotag::PhotoPlan> plan_;
    QSpinBox* cameraZone_ = nullptr;
    QSpinBox* clockOffset_ = nullptr;
    QSpinBox* maxGap_ = nullptr;
    QCheckBox* overwrite_ = nullptr;
    QCheckBox* backup_ = nullptr;
    QTableWidget* table_ = nullptr;
    QPushButton* write_ = nullptr;
    QLabel* status_ = nullptr;
    PhotoMap* map_ = nullptr;
    QPushButton* fromPlace_ = nullptr;
    // The points of the tracks the plan was made on, for the map and the place pick.
    std::vector<std::vector<stats::TrackPoint>> heldTracks_;
};

}  // namespace tramor::qt
