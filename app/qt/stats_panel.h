#pragma once

#include <QGroupBox>
#include <QTimer>
#include <array>
#include <vector>

#include "main_form.h"
#include "stats/heart_rate.h"
#include "tracks/track_point.h"

class QGridLayout;
class QLabel;
class QSpinBox;

namespace tramor::qt {

// The "Statistics" box of the Track page: the figures of the track shown in
// the point grid, in the units chosen on the Data page. It sits to the right
// of the point grid and follows it when the window grows. The maximum heart
// rate that the zones are parts of is a setting, changed at the bottom of the box.
class StatsPanel : public QGroupBox {
  public:
    StatsPanel(TfmMain& form, QWidget& pointGrid);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    enum Figure {
        kSegments,
        kDistance,
        kTotalTime,
        kMovingTime,
        kPauses,
        kAverageSpeed,
        kMovingAverage,
        kMaximumSpeed,
        kAscent,
        kDescent,
        kAltitude,
        kHeartRate,
        kAverageHeartRate,
        kZone1,
        kCadence = kZone1 + static_cast<int>(stats::kHeartRateZones),
        kPower,
        kTemperature,
        kFigureCount
    };

    void addFigures();
    void addMaximumHeartRate(QGridLayout& grid, int row);
    // The figures scroll where the box is lower than they need, as a track
    // with sensor channels in a small window.
    void scrollInBox(QWidget& figures);
    // The zones of the maximum heart rate kept in the settings.
    stats::HeartRateZones zones() const;
    void saveMaximumHeartRate(int beatsPerMinute);
    void placeBesideGrid();
    // The points of the shown track: as its file gave them, every segment of
    // the file's track, when it was opened from one; else as the store holds them.
    std::vector<tracks::TrackPoint> shownPoints(int& segments) const;
    void showFigures();
    // Shows a figure's row, or hides it when the track has nothing for it.
    void showRow(Figure figure, bool shown);

    TfmMain& form_;
    QWidget& pointGrid_;
    // Many changes of the grid come one after another; the figures follow once.
    QTimer refresh_;
    std::array<QLabel*, kFigureCount> names_{};
    std::array<QLabel*, kFigureCount> values_{};
    QSpinBox* maxHeartRate_ = nullptr;
};

}  // namespace tramor::qt
