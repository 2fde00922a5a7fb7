#pragma once

#include "engine/identification/idtable.h"

#include <QString>

#include <array>
#include <functional>

// Presentation rules of the identification grid that do not need a widget.
namespace idtablelayout {

using Measure = std::function<int(const QString &)>;
using ColumnWidths = std::array<int, IdTable::ColumnCount>;

// Fits the organism columns: each as wide as its widest text (row 0 and
// rows 2 to 15) plus 12; then the columns share what is left of the grid's
// width evenly, leaving 5 pixels at the right, column 1 taking what the
// integer division left over. `gridWidth` is the control's outer width.
// `translate` gives the table's own texts (Yes, No) as the grid shows them.
ColumnWidths AdjustIdTableCols(const IdTable &table, int gridWidth, int firstColumnWidth,
                               const Measure &textWidth, IdTable::Translate translate = nullptr);

// The caption column's width: `designWidth`, or wider where one of the
// table's own texts in the grid's language would not fit (2 pixels each
// side of the text).
int captionColumnWidth(int designWidth, const Measure &textWidth, IdTable::Translate translate);

// Where the text of a cell is drawn, relative to the cell's top left.
struct TextPlace
{
    int x = 0;
    int y = 0;
    bool bold = false; // row 1 of an organism column
};
TextPlace cellTextPlace(int column, int row, int columnWidth, int textWidth);

} // namespace idtablelayout
