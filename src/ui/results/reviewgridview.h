#pragma once

#include <QTableView>

// The review grid: whole rows selected by a click, resizable columns, and
// records dragged to another place by their number cell, or moved a row up
// or down with Alt+Up and Alt+Down.
class ReviewGridView : public QTableView
{
    Q_OBJECT
public:
    explicit ReviewGridView(QWidget *parent = nullptr);

    // The selected (highlighted) record's row (from 0), or -1.
    int selectedRow() const;
    void selectRow(int row);

signals:
    void rowDoubleClicked();
    // The right button over `row` (-1 over the headings or the numbers);
    // the context menu opens at `globalPos` afterwards.
    void contextMenuAt(int row, const QPoint &globalPos);
    // A record was dragged (or moved by keys) from row `from` to row `to`.
    void rowMoved(int from, int to);

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void sectionWasMoved(int logical, int oldVisual, int newVisual);
    bool m_undoingMove = false;
};
