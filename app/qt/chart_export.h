#pragma once

#include <QString>

class QCustomPlot;

namespace tramor::qt {

// Writes the chart as it is shown, at its size on the screen: a PNG picture,
// or an SVG drawing for a name ending in ".svg". The file is written whole or
// left as it was. Returns what went wrong, empty when the file is written.
QString saveChartPicture(QCustomPlot& plot, const QString& path);

}  // namespace tramor::qt
