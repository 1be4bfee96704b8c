/*
 * Draws a dashed vertical line and a readout box as items on a buffered layer above "main", made
 * once per plot and shared by every crosshair on it. showAt moves both items and replots only that
 * layer; hide makes them invisible and clears the text without replotting, so they vanish at the
 * plot's next replot. key reads the line's position only while it shows.
 */
#include "qt/chart_crosshair.h"

#include <qcustomplot.h>

namespace tramor::qt {

namespace {

constexpr const char* kLayer = "crosshair";

// A buffered layer of its own above the graphs, so that following the mouse
// repaints the line and the box without drawing the graphs again.
QCPLayer* crosshairLayer(QCustomPlot& plot) {
    if (plot.layer(kLayer) == nullptr) {
        plot.addLayer(kLayer, plot.layer("main"), QCustomPlot::limAbove);
        plot.layer(kLayer)->setMode(QCPLayer::lmBuffered);
    }
    return plot.layer(kLayer);
}

}  // namespace

ChartCrosshair::ChartCrosshair(QCustomPlot& plot)
    : plot_(plot), line_(new QCPItemStraightLine(&plot)), text_(new QCPItemText(&plot)) {
    QCPLayer* layer = crosshairLayer(plot);
    line_->setLayer(layer);
    text_->setLayer(layer);
    line_->setPen(QPen(QColor(60, 60, 60), 1, Qt::DashLine));
    line_->setClipToAxisRect(true);
    text_->position->setType(QCPItemPosition::ptAxisRectRatio);
    text_->setPositionAlignment(Qt::AlignTop | Qt::AlignLeft);
    text_->position->setCoords(0.01, 0.02);
    text_->setTextAlignment(Qt::AlignLeft);
    text_->setPadding(QMargins(4, 2, 4, 2));
    text_->setBrush(QColor(255, 255, 255, 220));
    text_->setPen(QPen(QColor(160, 160, 160)));
    hide();
}

void ChartCrosshair::showAt(double key, const QString& readout) {
    // Both points share the key, so the straight line runs vertically across the whole axis rect;
    // the y values only give it a direction.
    line_->point1->setCoords(key, 0);
    line_->point2->setCoords(key, 1);
    text_->setText(readout);
    line_->setVisible(true);
    text_->setVisible(true);
    plot_.layer(kLayer)->replot();
}

void ChartCrosshair::hide() {
    line_->setVisible(false);
    text_->setVisible(false);
    text_->setText({});
}

std::optional<double> ChartCrosshair::key() const {
    return line_->visible() ? std::optional(line_->point1->key()) : std::nullopt;
}

QString ChartCrosshair::readout() const {
    return text_->text();
}

}  // namespace tramor::qt
