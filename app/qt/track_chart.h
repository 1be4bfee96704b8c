#pragma once

#include <QObject>
#include <array>
#include <vector>

#include "main_form.h"
#include "qt/chart_crosshair.h"
#include "qt/chart_view.h"
#include "qt/charted_track.h"
#include "qt/track_focus.h"

class QCPTextElement;

namespace tramor::qt {

class ChartControls;

// What the Data page's chart adds to the model it draws: the x axis chosen
// (time of day, elapsed time or distance), the track's name as the title, the
// selected tracks compared against elapsed time or distance, the cadence,
// power and temperature of tracks opened from files, a crosshair that follows
// the mouse and the shared point, and saving the chart as a picture.
class TrackChart : public QObject {
    Q_OBJECT
  public:
    // The controls go in a row after `lastCheckBox`, the chart's last check box.
    TrackChart(TfmMain& form, ChartView& view, TrackFocus& focus, QWidget& lastCheckBox);

    ChartX x() const { return x_; }
    // The tracks drawn, in the order of the focus' selection.
    const std::vector<ChartedTrack>& tracks() const { return tracks_; }
    const ChartCrosshair& crosshair() const { return crosshair_; }

  private:
    void chooseX(ChartX x);
    // Reads the tracks to draw and puts their graphs at their keys.
    void showTracks();
    void showComparedTracks();
    // Draws the chosen sensor channels of the drawn tracks, each on an axis
    // of its own, and offers the channels they carry.
    void showSensors();
    void showTitleAndBottomAxis();
    // Follows the mouse to the nearest point of the first track.
    void followMouse(const QPoint& position);
    // Shows the shared point when it lies on a drawn track.
    void showFocus(TrackFocus::Place place);
    // The crosshair at point `point` of drawn track `drawn`, read out with the
    // nearest points of the other tracks.
    void showCrosshair(std::size_t drawn, int point);
    QString readout(const ChartedTrack& track, int point) const;
    void savePicture();

    TfmMain& form_;
    ChartView& view_;
    TrackFocus& focus_;
    ChartControls* controls_;
    QCPTextElement* title_;
    ChartCrosshair crosshair_;
    ChartX x_ = ChartX::TimeOfDay;
    std::vector<ChartedTrack> tracks_;
    std::vector<QVector<double>> keys_;
    std::vector<QCPGraph*> compared_;
    // In the order of tracks::kSensorChannels, on the right of the model's axes.
    std::array<QCPAxis*, tracks::kSensorChannels.size()> sensorAxes_{};
    std::vector<QCPGraph*> sensorGraphs_;
};

}  // namespace tramor::qt
