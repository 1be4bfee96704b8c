#pragma once

#include <QString>
#include <optional>

class QCustomPlot;
class QCPItemStraightLine;
class QCPItemText;

namespace tramor::qt {

// A vertical line across a chart at one x value, with a box in the chart's
// top left corner that reads out the points there.
class ChartCrosshair {
  public:
    explicit ChartCrosshair(QCustomPlot& plot);

    void showAt(double key, const QString& readout);
    void hide();

    // Where the line stands, or empty while it is hidden.
    std::optional<double> key() const;
    QString readout() const;

  private:
    QCustomPlot& plot_;
    QCPItemStraightLine* line_;
    QCPItemText* text_;
};

}  // namespace tramor::qt
