#pragma once

#include <qcustomplot.h>

#include "form/chart.h"

namespace tramor::qt {

// The names the legend gives the model's three series, in their order.
inline constexpr const char* kChartSeriesNames[] = {"Altitude", "Speed", "Heart rate"};

// Gives `graph` the points of `series`: point i at keys[i] (at i itself when
// there are no keys), a null point as a gap.
void setGraphData(QCPGraph& graph, const form::ChartSeries& series, const QVector<double>& keys);

// Draws the chart model: step lines with gaps at null points, series on the
// left, right or outer right axis, multi-line time labels on the bottom axis,
// a legend of the series drawn. Dragging a rectangle zooms in; a double click shows
// everything again.
class ChartView : public QCustomPlot {
    Q_OBJECT
  public:
    ChartView(form::Chart& chart, QWidget* parent = nullptr);
    ~ChartView() override;

    // Redraws from the model.
    void showModel();

    // The plot's axis that the model's axis `which` is drawn as.
    QCPAxis* valueAxis(form::ChartAxis which) const;

    // Ticks the bottom axis with `ticker`; with none, at the point indexes
    // labelled with the points' times.
    void setBottomTicker(const QSharedPointer<QCPAxisTicker>& ticker);

  signals:
    // The model's graphs are filled at the point indexes; the axes are fitted
    // and the chart is drawn right after, so graphs changed or added now are
    // fitted too.
    void modelShown();

  private:
    void showSeries(const form::ChartSeries& series, QCPGraph* graph);
    void fitAxes();

    form::Chart& chart_;
    QCPAxis* outerRightAxis_;
    int subscription_;
    QSharedPointer<class LabelTicker> labels_;
};

}  // namespace tramor::qt
