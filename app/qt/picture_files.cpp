/*
 * Turns a picture into PNG bytes and writes bytes to a file whole or not at all. saveViewPicture
 * chains the two: it grabs the view, encodes it, writes it, and turns either failure into one
 * message for the user.
 */
#include "qt/picture_files.h"

#include <QBuffer>
#include <QPixmap>
#include <QSaveFile>
#include <QWidget>

namespace tramor::qt {

QByteArray pngBytes(const QPixmap& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

QString writeWholeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    // The checks run in order and stop at the first failure, so commit is reached only after every
    // byte was written.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        return file.errorString();
    }
    return {};
}

std::string saveViewPicture(QWidget& view, const QString& path) {
    const QByteArray bytes = pngBytes(view.grab());
    const QString error =
        bytes.isEmpty() ? QString("it could not be drawn") : writeWholeFile(path, bytes);
    if (!error.isEmpty()) {
        return "The map could not be saved as " + path.toStdString() + ": " + error.toStdString() +
               ".";
    }
    return {};
}

}  // namespace tramor::qt
