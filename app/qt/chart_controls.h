#pragma once

#include <QWidget>
#include <array>

#include "qt/charted_track.h"

class QCheckBox;
class QComboBox;
class QPushButton;

namespace tramor::qt {

// The chart's own controls on the Data page, in a row right of the check
// box they follow: check boxes for the channels of bike and foot sensors,
// the choice of the x axis and "Save chart...".
class ChartControls : public QWidget {
    Q_OBJECT
  public:
    ChartControls(QWidget& after, QWidget* parent);

    bool sensorChosen(tracks::SensorChannel channel) const;
    // Names the channel's check box and offers it while a drawn track
    // carries the channel; a box not offered is cleared, as the HRM box is.
    void offerSensor(tracks::SensorChannel channel, const QString& name, bool carried);

  signals:
    void xChosen(tramor::qt::ChartX x);
    void sensorsChosen();
    void saveChosen();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void placeAfter();

    QWidget& after_;
    std::array<QCheckBox*, tracks::kSensorChannels.size()> sensors_{};
    QComboBox* axis_;
};

}  // namespace tramor::qt
