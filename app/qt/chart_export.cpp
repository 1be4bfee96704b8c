/*
 * Saves a chart to a file whose suffix, in any letter case, picks the format: SVG is painted into
 * an in-memory buffer, and PNG is rendered as a pixmap at the plot's on-screen size and scale 1.
 * Both formats go through one whole-file write. Each failure returns a message that starts with
 * the path, and an empty string means success.
 */
#include "qt/chart_export.h"

#include <qcustomplot.h>
#include <QBuffer>
#include <QFileInfo>
#include <QSvgGenerator>

#include "qt/picture_files.h"

namespace tramor::qt {

namespace {

QByteArray svgBytes(QCustomPlot& plot) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(plot.size());
    svg.setViewBox(QRect(QPoint(0, 0), plot.size()));
    svg.setTitle(plot.objectName());
    QCPPainter painter;
    // When painting cannot start, the buffer stays empty, and the caller reports that as a drawing
    // failure.
    if (painter.begin(&svg)) {
        plot.toPainter(&painter, plot.width(), plot.height());
        painter.end();
    }
    return bytes;
}

}  // namespace

QString saveChartPicture(QCustomPlot& plot, const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != "png" && suffix != "svg") {
        return QString("%1: the chart is saved as a .png or .svg file").arg(path);
    }
    const QByteArray bytes = suffix == "svg"
                                 ? svgBytes(plot)
                                 : pngBytes(plot.toPixmap(plot.width(), plot.height(), 1.0));
    if (bytes.isEmpty()) {
        return QString("%1: the chart could not be drawn").arg(path);
    }
    if (const QString error = writeWholeFile(path, bytes); !error.isEmpty()) {
        return QString("%1: %2").arg(path, error);
    }
    return {};
}

}  // namespace tramor::qt
