/*
 * Works out the identification grid's geometry from texts measured by a caller-supplied function:
 * the organism columns' widths, the caption column's width, and where each cell's text is drawn.
 * Widths come from IdTable::cell with the same Translate the grid draws with, so they fit the
 * language shown.
 */
#include "engine/identification/idtablelayout.h"

#include <algorithm>

namespace idtablelayout {

ColumnWidths AdjustIdTableCols(const IdTable &table, int gridWidth, int firstColumnWidth,
                               const Measure &textWidth, IdTable::Translate translate)
{
    ColumnWidths widths{};
    widths[0] = firstColumnWidth;
    int total = firstColumnWidth;
    for (int column = 1; column < IdTable::ColumnCount; ++column) {
        int widest = 0;
        for (int row = 0; row < IdTable::RowCount; ++row) {
            // Row 1 is skipped, so the bold YES mark never sets a column's width.
            if (row == IdTable::PreferredRow)
                continue;
            widest = std::max(widest, textWidth(table.cell(column, row, translate)));
        }
        widths[size_t(column)] = widest + 12;
        total += widths[size_t(column)];
    }
    // With gridWidth 603 and 400 already used, extra is 203 / 5 - 1 = 39, which fills 595. The
    // check below then gives column 1 the 3 pixels that leave exactly 5 free.
    const int extra = (gridWidth - total) / IdTable::OrganismColumns - 1;
    if (extra > 0) {
        for (int column = 1; column < IdTable::ColumnCount; ++column)
            widths[size_t(column)] += extra;
        total += IdTable::OrganismColumns * extra;
    }
    if (total < gridWidth - 5)
        widths[1] += gridWidth - total - 5;
    return widths;
}

int captionColumnWidth(int designWidth, const Measure &textWidth, IdTable::Translate translate)
{
    int width = designWidth;
    for (const QString &text : IdTable::captionColumnTexts(translate))
        width = std::max(width, textWidth(text) + 4);
    return width;
}

TextPlace cellTextPlace(int column, int row, int columnWidth, int textWidth)
{
    TextPlace place;
    if (column == 0) {
        place.x = 2;
        place.y = 2;
        return place;
    }
    place.x = (columnWidth - textWidth) / 2;
    place.bold = row == IdTable::PreferredRow;
    place.y = place.bold ? 0 : 2;
    return place;
}

} // namespace idtablelayout
