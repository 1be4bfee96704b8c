/*
 * Keeps a grid's cells in one row-major vector holding only the rows up to the last one written,
 * so rows below it read as empty without taking memory. Reads and writes outside the column and
 * row counts are ignored, and writes that alter the grid report it through changed().
 */
#include "form/string_grid.h"

#include <algorithm>

namespace tramor::form {

namespace {
const std::string kEmpty;
}

StringGrid::StringGrid(std::string name, int colCount, int rowCount)
    : Control(std::move(name)),
      colCount_(std::max(colCount, 0)),
      shownColCount_(colCount_),
      rowCount_(std::max(rowCount, 0)) {}

// Row-major: with 3 columns, cell (2, 4) sits at 4 * 3 + 2 = 14.
std::size_t StringGrid::index(int col, int row) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(colCount_) +
           static_cast<std::size_t>(col);
}

bool StringGrid::contains(int col, int row) const {
    return col >= 0 && col < colCount_ && row >= 0 && row < rowCount_;
}

int StringGrid::storedRows() const {
    return colCount_ == 0 ? 0
                          : static_cast<int>(cells_.size() / static_cast<std::size_t>(colCount_));
}

// A write past the stored rows grows the store to row + 1 whole rows; with 3 columns, a write to
// row 4 resizes it to 15 cells.
std::string& StringGrid::storedCell(int col, int row) {
    if (row >= storedRows()) {
        cells_.resize(index(0, row + 1));
    }
    return cells_[index(col, row)];
}

void StringGrid::reserveRows(int rows) {
    cells_.reserve(index(0, std::clamp(rows, 0, rowCount_)));
}

void StringGrid::setRowCount(int rows) {
    rows = std::max(rows, 0);
    if (rows == rowCount_) {
        return;
    }
    rowCount_ = rows;
    // Shrinking frees the dropped rows, so a later growth shows them empty.
    if (storedRows() > rows) {
        cells_.resize(index(0, rows));
    }
    changed();
}

const std::string& StringGrid::cell(int col, int row) const {
    // Cells outside the grid or below the stored rows return a shared empty text.
    return contains(col, row) && row < storedRows() ? cells_[index(col, row)] : kEmpty;
}

void StringGrid::setCell(int col, int row, std::string text) {
    // An unchanged text sends no change notice.
    if (!contains(col, row) || cell(col, row) == text) {
        return;
    }
    storedCell(col, row) = std::move(text);
    changed();
}

void StringGrid::clearColumn(int col) {
    if (col < 0 || col >= colCount_) {
        return;
    }
    for (int r = 0; r < storedRows(); ++r) {
        cells_[index(col, r)].clear();
    }
    changed();
}

void StringGrid::clearAll() {
    // An empty grid holds no rows, so a cleared large store gives its memory back.
    std::vector<std::string>().swap(cells_);
    changed();
}

std::string StringGrid::filledRowsText(int cols) const {
    std::string text;
    // Each cell ends in the 0x1F unit separator, so ("ab", "") and ("a", "b") give different
    // texts.
    for (int r = 1; r < rowCount_ && !cell(0, r).empty(); ++r) {
        for (int c = 0; c < cols; ++c) {
            text += cell(c, r);
            text += '\x1f';
        }
    }
    return text;
}

void StringGrid::clearRow(int row) {
    if (row < 0 || row >= storedRows()) {
        return;
    }
    for (int c = 0; c < colCount_; ++c) {
        cells_[index(c, row)].clear();
    }
    changed();
}

void StringGrid::copyRowFrom(const StringGrid& source, int sourceRow, int row) {
    if (row < 0 || row >= rowCount_) {
        return;
    }
    if (&source == this && row >= storedRows()) {
        // Make room first: growing the cells while reading our own row would move it.
        storedCell(0, row);
    }
    for (int c = 0; c < colCount_; ++c) {
        const std::string& text = source.cell(c, sourceRow);
        // Empty texts are not written into unstored rows, so copying an empty row does not grow
        // the store.
        if (!text.empty() || row < storedRows()) {
            storedCell(c, row) = text;
        }
    }
    changed();
}

void StringGrid::removeRows(int first, int count) {
    const int stored = storedRows();
    first = std::clamp(first, 0, rowCount_);
    count = std::clamp(count, 0, rowCount_ - first);
    // Rows past the store are already empty, so nothing moves.
    if (count == 0 || first >= stored) {
        return;
    }
    const auto begin = cells_.begin() + static_cast<std::ptrdiff_t>(index(0, first));
    const auto from =
        cells_.begin() + static_cast<std::ptrdiff_t>(index(0, std::min(first + count, stored)));
    // Example: with 5 stored rows, removing 2 at row 1 moves rows 3 and 4 up to 1 and 2, then
    // empties the last two; the store keeps its size.
    const auto tail = std::move(from, cells_.end(), begin);
    std::for_each(tail, cells_.end(), [](std::string& text) { text.clear(); });
    changed();
}

void StringGrid::click(int row) {
    // The row is set first so the handler reads the clicked row.
    setRow(row);
    if (onClick) {
        onClick();
    }
}

}  // namespace tramor::form
