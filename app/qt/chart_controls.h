#pragma once

#include <QWidget>

#include "qt/charted_track.h"

class QComboBox;
class QPushButton;

namespace tramor::qt {

// The chart's own controls on the Data page, in a row right of the check
// box they follow: the choice of the x axis and "Save chart...".
class ChartControls : public QWidget {
    Q_OBJECT
  public:
    ChartControls(QWidget& after, QWidget* parent);

  signals:
    void xChosen(tramor::qt::ChartX x);
    void saveChosen();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void placeAfter();

    QWidget& after_;
    QComboBox* axis_;
};

}  // namespace tramor::qt
