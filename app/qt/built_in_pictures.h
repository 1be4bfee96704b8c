#pragma once

#include <QPixmap>

namespace tramor::qt {

// The splash picture the program shows when no "images/logostart.bmp" is installed.
QPixmap builtInSplash(int width, int height);

// The program's icon at `size` pixels, drawn from its built-in picture.
QPixmap builtInIcon(int size);

}  // namespace tramor::qt
