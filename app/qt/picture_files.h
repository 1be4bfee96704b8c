#pragma once

#include <QByteArray>
#include <QString>
#include <string>

class QPixmap;
class QWidget;

namespace tramor::qt {

// The picture as the bytes of a PNG file; empty when it cannot be encoded.
QByteArray pngBytes(const QPixmap& picture);

// Writes the bytes through a temporary file that replaces `path` only once it
// is complete, so the file is written whole or left as it was. Why it was
// not written; empty when it was.
QString writeWholeFile(const QString& path, const QByteArray& bytes);

// Writes what the map view shows as a PNG file, whole or not at all; the
// message for the user when it could not, empty when it did.
std::string saveViewPicture(QWidget& view, const QString& path);

}  // namespace tramor::qt
