#pragma once

#include <QGroupBox>
#include <QTimer>
#include <array>

#include "main_form.h"
#include "stats/heart_rate.h"

class QLabel;

namespace tramor::qt {

// The "Statistics" box of the Track page: the figures of the track shown in
// the point grid, in the units chosen on the Data page. It sits to the right
// of the point grid and follows it when the window grows.
class StatsPanel : public QGroupBox {
  public:
    StatsPanel(TfmMain& form, QWidget& pointGrid);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    enum Figure {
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
        kFigureCount = kZone1 + static_cast<int>(stats::kHeartRateZones)
    };

    void addFigures();
    void placeBesideGrid();
    void showFigures();

    TfmMain& form_;
    QWidget& pointGrid_;
    // Many changes of the grid come one after another; the figures follow once.
    QTimer refresh_;
    std::array<QLabel*, kFigureCount> values_{};
};

}  // namespace tramor::qt
