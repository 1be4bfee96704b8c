#pragma once

#include <QWidget>

namespace tramor::qt {

// Sets the Tab order of everything inside `root` to reading order: rows from
// the top, left to right within a row, a container's contents in its place,
// each page of a page control in turn, and map views last on their page (a
// web page keeps Tab for itself).
void orderFocusByReading(QWidget& root);

}  // namespace tramor::qt
