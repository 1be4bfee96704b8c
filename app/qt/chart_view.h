#pragma once

#include <qcustomplot.h>

#include "form/chart.h"

namespace tramor::qt {

// Draws the chart model: step lines with gaps at null points, series on the
// left or right axis, multi-line time labels on the bottom axis. Dragging a
// rectangle zooms in; a double click shows everything again.
class ChartView : public QCustomPlot {
    Q_OBJECT
  public:
    ChartView(form::Chart& chart, QWidget* parent = nullptr);
    ~ChartView() override;

    // Redraws from the model.
    void showModel();

  private:
    void showSeries(const form::ChartSeries& series, QCPGraph* graph);
    void fitAxes();

    form::Chart& chart_;
    int subscription_;
    QSharedPointer<class LabelTicker> labels_;
};

}  // namespace tramor::qt
