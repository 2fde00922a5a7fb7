#pragma once

#include <QTableView>

// The test grid: forwards result keys, double clicks and the right button
// to the main window, which runs the entry's handlers; arrow keys and
// clicks move the current row as in any grid.
class TestsGridView : public QTableView
{
    Q_OBJECT
public:
    explicit TestsGridView(QWidget *parent = nullptr);

    // The current row as the grid shows it.
    void showCurrentRow(int row);
    void keyboardSearch(const QString &search) override;

signals:
    // A key the grid does not use itself (results and their shortcuts).
    void keyTyped(QChar key);
    void rowDoubleClicked();
    // The right button over `row` (-1 outside every row); the context menu
    // opens at `globalPos` afterwards.
    void contextMenuAt(int row, const QPoint &globalPos);
    void currentRowChanged(int row);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    bool m_settingRow = false;
};
