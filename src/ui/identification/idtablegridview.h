#pragma once

#include "engine/identification/idtablelayout.h"

#include <QTableView>

// The identification grid: fixed organism names above, fixed captions at
// the left, one current cell drawn highlighted. Cells are drawn by the
// table's own rules: captions 2 pixels in from the left, organism texts
// centred, row 1 in bold; text colours come from the palette. Double click and Enter act on the current cell;
// the right button picks a cell and offers the organism menu.
class IdTableGridView : public QTableView
{
    Q_OBJECT
public:
    explicit IdTableGridView(QWidget *parent = nullptr);

    // Table coordinates: column 0 and row 0 are the fixed cells.
    void showCurrentCell(int column, int row);
    // Widths of the six columns, column 0 included.
    void setColumnWidths(const idtablelayout::ColumnWidths &widths);
    int tableColumnWidth(int column) const;
    // The width the organism columns may share: the control's outer width.
    int gridWidth() const { return width(); }
    // Shows column 1 as the first organism column.
    void scrollToFirstOrganism();
    // The table cell at a point of the viewport's parent; (-1, -1) outside.
    QPoint tableCellAt(const QPoint &pos) const;
    // The font of row 1 ("YES") for the grid's font `gridFont`.
    static QFont preferredRowFont(const QFont &gridFont);
    void keyboardSearch(const QString &search) override;
    // A notice written across the organism columns' upper rows, where no
    // organism stands ("No organism fits this profile."); empty for none.
    void setNotice(const QString &notice);
    QString notice() const { return m_notice; }

signals:
    void cellActivated();                           // double click or Enter
    void currentCellChanged(int column, int row);   // by click or arrow key
    void contextMenuAt(int column, int row, const QPoint &globalPos);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_settingCell = false;
    QString m_notice;
};
