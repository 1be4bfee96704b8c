/*
 * Draws a chart model with QCustomPlot, creating one graph per model series in the model's order.
 * The view subscribes to the model and redraws through showModel on each change. Every series is
 * refilled and styled, point labels are taken for the bottom ticker, and axis titles and
 * visibility are copied. Then modelShown lets listeners alter graphs, and only after that are the
 * axes fitted and the plot replotted. A double click refits the same way. The model must outlive
 * the view, which unsubscribes when it is destroyed.
 */
#include "qt/chart_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "qt/conversions.h"

namespace tramor::qt {

// Bottom-axis ticks at whole point indexes, labelled with the points' times.
class LabelTicker : public QCPAxisTicker {
  public:
    QVector<QString> labels;

  protected:
    // Rounds the base step to a whole number of at least 1, so ticks fall on whole point indexes:
    // a step of 0.4 becomes 1, and one of 2.6 becomes 3.
    double getTickStep(const QCPRange& range) override {
        return std::max(1.0, std::round(QCPAxisTicker::getTickStep(range)));
    }
    QString getTickLabel(double tick, const QLocale&, QChar, int) override {
        // A tick outside the points, such as -1 or one past the last, gets an empty label.
        const auto index = static_cast<qsizetype>(std::llround(tick));
        return index >= 0 && index < labels.size() ? labels[index] : QString();
    }
};

namespace {

// Rounds a value range outwards to whole steps of a tidy size.
QCPRange roundedRange(QCPRange range) {
    // A flat range such as 5 to 5 is widened to 4 to 6, so the logarithm below gets a positive
    // size.
    if (range.size() <= 0) {
        range = QCPRange(range.lower - 1, range.upper + 1);
    }
    // The step is half the power of ten at or below the size: 12 to 87 has size 75, magnitude 10
    // and step 5, giving 10 to 90.
    const double magnitude = std::pow(10.0, std::floor(std::log10(range.size())));
    const double step = magnitude / 2;
    return QCPRange(std::floor(range.lower / step) * step, std::ceil(range.upper / step) * step);
}

}  // namespace

void setGraphData(QCPGraph& graph, const form::ChartSeries& series, const QVector<double>& keys) {
    QVector<double> xs;
    QVector<double> ys;
    xs.reserve(static_cast<qsizetype>(series.points.size()));
    ys.reserve(static_cast<qsizetype>(series.points.size()));
    for (const form::ChartPoint& point : series.points) {
        // The x value is truncated to an index and clamped into the keys, so a point past the last
        // key lands on the last one.
        const auto index = static_cast<qsizetype>(point.x);
        xs.push_back(keys.isEmpty() ? point.x
                                    : keys[std::clamp(index, qsizetype{0}, keys.size() - 1)]);
        // NaN is how QCustomPlot is told to break the line.
        ys.push_back(point.isNull ? std::numeric_limits<double>::quiet_NaN() : point.y);
    }
    // The last argument declares the data already sorted by key, so the x values are expected to
    // rise.
    graph.setData(xs, ys, true);
}

ChartView::ChartView(form::Chart& chart, QWidget* parent)
    : QCustomPlot(parent),
      chart_(chart),
      outerRightAxis_(axisRect()->addAxis(QCPAxis::atRight)),
      labels_(new LabelTicker) {
    // The third value axis stays hidden until the model asks for it.
    outerRightAxis_->grid()->setVisible(false);
    outerRightAxis_->setVisible(false);
    xAxis->setTicker(labels_);
    xAxis->setTickLabelRotation(0);
    for (int i = 0; i < static_cast<int>(chart_.series().size()); ++i) {
        QCPGraph* graph = addGraph();
        graph->setLineStyle(QCPGraph::lsLine);
        graph->setAdaptiveSampling(true);
        graph->setName(kChartSeriesNames[i]);
    }
    legend->setVisible(true);
    legend->setBrush(QColor(255, 255, 255, 200));
    axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignRight);
    setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    setSelectionRectMode(QCP::srmZoom);
    connect(this, &QCustomPlot::mouseDoubleClick, this, [this](QMouseEvent*) {
        fitAxes();
        replot();
    });
    subscription_ = chart_.subscribe([this] { showModel(); });
    showModel();
}

ChartView::~ChartView() {
    chart_.unsubscribe(subscription_);
}

void ChartView::setBottomTicker(const QSharedPointer<QCPAxisTicker>& ticker) {
    xAxis->setTicker(ticker.isNull() ? labels_ : ticker);
}

QCPAxis* ChartView::valueAxis(form::ChartAxis which) const {
    switch (which) {
        case form::ChartAxis::Left:
            return yAxis;
        case form::ChartAxis::Right:
            return yAxis2;
        case form::ChartAxis::OuterRight:
            break;
    }
    return outerRightAxis_;
}

void ChartView::showSeries(const form::ChartSeries& series, QCPGraph* graph) {
    graph->setValueAxis(valueAxis(series.axis));
    graph->setPen(QPen(fromColourRef(series.colour), 1.5));
    setGraphData(*graph, series, {});
    // Taken out and put back at the end, so the legend keeps the series' order
    // whatever order they were ticked in.
    graph->removeFromLegend();
    if (!series.points.empty()) {
        graph->addToLegend();
    }
}

void ChartView::fitAxes() {
    xAxis->rescale();
    // The model's axes and those added beside them.
    for (QCPAxis* axis : axisRect()->axes(QCPAxis::atLeft | QCPAxis::atRight)) {
        bool found = false;
        QCPRange range;
        for (QCPAbstractPlottable* plottable : axis->plottables()) {
            bool ok = false;
            const QCPRange r = plottable->getValueRange(ok);
            if (ok) {
                range =
                    found ? QCPRange(std::min(range.lower, r.lower), std::max(range.upper, r.upper))
                          : r;
                found = true;
            }
        }
        if (found) {
            axis->setRange(roundedRange(range));
        }
    }
}

void ChartView::showModel() {
    // Labels come from the first series whose first point has one; later series are not read for
    // labels.
    labels_->labels.clear();
    for (std::size_t s = 0; s < chart_.series().size(); ++s) {
        const form::ChartSeries& series = chart_.series()[s];
        showSeries(series, graph(static_cast<int>(s)));
        if (labels_->labels.isEmpty() && !series.points.empty() &&
            !series.points.front().label.empty()) {
            for (const form::ChartPoint& point : series.points) {
                labels_->labels.push_back(QString::fromStdString(point.label));
            }
        }
    }
    for (const form::ChartAxis which : form::kChartAxes) {
        const form::ChartValueAxis& shown = chart_.axis(which);
        valueAxis(which)->setLabel(QString::fromStdString(shown.title));
        valueAxis(which)->setVisible(shown.visible);
    }
    emit modelShown();
    fitAxes();
    replot();
}

}  // namespace tramor::qt
