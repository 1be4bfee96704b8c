/*
 * Draws the fallback splash and loads the program icon: the splash is a dark vertical gradient
 * with a yellow polyline and the centred white title, and the icon is rendered from the embedded
 * SVG resource at the asked size.
 */
#include "qt/built_in_pictures.h"

#include <QIcon>
#include <QLinearGradient>
#include <QPainter>

namespace tramor::qt {

QPixmap builtInSplash(int width, int height) {
    // A new pixmap's contents are undefined; the gradient fill below covers every pixel.
    QPixmap pixmap(width, height);
    QPainter painter(&pixmap);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor(18, 52, 86));
    sky.setColorAt(1, QColor(40, 120, 110));
    painter.fillRect(pixmap.rect(), sky);
    painter.setPen(QPen(QColor(255, 200, 60), 6));
    painter.drawPolyline(
        QPolygon({{60, 400}, {200, 330}, {320, 360}, {470, 250}, {620, 280}, {740, 160}}));
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPointSize(40);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 80, width, 80), Qt::AlignCenter, "Tramor");
    return pixmap;
}

QPixmap builtInIcon(int size) {
    return QIcon(":/icons/iconLogo.svg").pixmap(size, size);
}

}  // namespace tramor::qt
