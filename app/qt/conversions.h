#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <cstdint>
#include <string>

namespace tramor::qt {

inline QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// Colours of the form are 0x00BBGGRR values.
inline QColor fromColourRef(std::int32_t colour) {
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

inline std::int32_t toColourRef(const QColor& colour) {
    return colour.red() | (colour.green() << 8) | (colour.blue() << 16);
}

// Paints a button's caption in a colour of the form.
inline void setCaptionColour(QAbstractButton* button, std::int32_t colour) {
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, fromColourRef(colour));
    button->setPalette(palette);
}

}  // namespace tramor::qt
