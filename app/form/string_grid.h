#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "form/controls.h"

namespace tramor::form {

// A table of text cells, addressed (column, row) like the grids of the form.
// Row 0 is the header row of the visible grids. Reads outside the table give
// the empty text and writes outside it are ignored, so no caller can reach
// past the cells.
class StringGrid : public Control {
  public:
    StringGrid(std::string name, int colCount, int rowCount);

    int colCount() const { return colCount_; }
    // Columns the view shows; the ones after them hold data that is not shown.
    int shownColCount() const { return shownColCount_; }
    void setShownColCount(int cols) { assign(shownColCount_, std::min(cols, colCount_)); }
    int rowCount() const { return rowCount_; }
    // Growing adds empty rows; shrinking drops the rows below the new count.
    void setRowCount(int rows);

    const std::string& cell(int col, int row) const;
    void setCell(int col, int row, std::string text);

    // Makes room for the first `rows` rows at once, ahead of a fill.
    void reserveRows(int rows);

    // Empties one column / every cell, keeping the size.
    void clearColumn(int col);
    void clearAll();
    void clearRow(int row);

    // The first `cols` cells of the rows below the header, up to the first row
    // whose first cell is empty, in one text: what a change to them would change.
    std::string filledRowsText(int cols) const;

    // Copies the cells of one row of another grid into a row of this grid.
    void copyRowFrom(const StringGrid& source, int sourceRow, int row);
    // Removes `count` rows at `first`: the rows below move up and the freed
    // rows at the bottom are emptied.
    void removeRows(int first, int count);

    // The selected (current) row; -1 when none.
    int row() const { return row_; }
    void setRow(int row) { assign(row_, row); }

    // The user clicked a cell: the row becomes current, then the handler runs.
    void click(int row);
    Handler onClick;

    // Owner-drawn cells: a colour (0x00BBGGRR) fills the cell instead of its text.
    std::function<std::optional<std::int32_t>(int col, int row)> onDrawCell;

    // A cell shown otherwise than it is held: a readable text and the name of
    // a map page icon.
    struct ShownCell {
        std::string text;
        std::string icon;
    };
    std::function<std::optional<ShownCell>(int col, int row)> onShowCell;

    // The width in pixels of each shown column; empty for the view's own.
    const std::vector<int>& colWidths() const { return colWidths_; }
    void setColWidths(std::vector<int> widths) { assign(colWidths_, std::move(widths)); }

    PopupMenu* popupMenu = nullptr;

  private:
    std::size_t index(int col, int row) const;
    bool contains(int col, int row) const;
    // Rows are held from the first write on, up to the last row written.
    int storedRows() const;
    std::string& storedCell(int col, int row);

    int colCount_;
    int shownColCount_;
    int rowCount_;
    int row_ = -1;
    std::vector<std::string> cells_;
    std::vector<int> colWidths_;
};

}  // namespace tramor::form
