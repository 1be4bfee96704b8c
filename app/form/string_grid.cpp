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
      rowCount_(std::max(rowCount, 0)),
      cells_(static_cast<std::size_t>(colCount_) * static_cast<std::size_t>(rowCount_)) {}

std::size_t StringGrid::index(int col, int row) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(colCount_) +
           static_cast<std::size_t>(col);
}

bool StringGrid::contains(int col, int row) const {
    return col >= 0 && col < colCount_ && row >= 0 && row < rowCount_;
}

void StringGrid::setRowCount(int rows) {
    rows = std::max(rows, 0);
    if (rows == rowCount_) {
        return;
    }
    rowCount_ = rows;
    cells_.resize(static_cast<std::size_t>(colCount_) * static_cast<std::size_t>(rows));
    changed();
}

const std::string& StringGrid::cell(int col, int row) const {
    return contains(col, row) ? cells_[index(col, row)] : kEmpty;
}

void StringGrid::setCell(int col, int row, std::string text) {
    if (!contains(col, row)) {
        return;
    }
    std::string& target = cells_[index(col, row)];
    if (target == text) {
        return;
    }
    target = std::move(text);
    changed();
}

void StringGrid::clearColumn(int col) {
    if (col < 0 || col >= colCount_) {
        return;
    }
    for (int r = 0; r < rowCount_; ++r) {
        cells_[index(col, r)].clear();
    }
    changed();
}

void StringGrid::clearAll() {
    for (std::string& text : cells_) {
        text.clear();
    }
    changed();
}

void StringGrid::clearRow(int row) {
    if (row < 0 || row >= rowCount_) {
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
    for (int c = 0; c < colCount_; ++c) {
        cells_[index(c, row)] = source.cell(c, sourceRow);
    }
    changed();
}

void StringGrid::removeRows(int first, int count) {
    first = std::clamp(first, 0, rowCount_);
    count = std::clamp(count, 0, rowCount_ - first);
    if (count == 0) {
        return;
    }
    const auto begin = cells_.begin() + static_cast<std::ptrdiff_t>(index(0, first));
    const auto from = cells_.begin() + static_cast<std::ptrdiff_t>(index(0, first + count));
    const auto tail = std::move(from, cells_.end(), begin);
    std::for_each(tail, cells_.end(), [](std::string& text) { text.clear(); });
    changed();
}

void StringGrid::click(int row) {
    setRow(row);
    if (onClick) {
        onClick();
    }
}

}  // namespace tramor::form
