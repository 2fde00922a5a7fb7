#pragma once

#include <QWidget>

class ResultsDocument;
class ReviewGridModel;
class ReviewGridView;

// The Results File page: the review grid over the open results file's
// records. The window's commands act on the record highlighted here.
class ResultsPage : public QWidget
{
    Q_OBJECT
public:
    explicit ResultsPage(QWidget *parent = nullptr);

    ReviewGridView *grid() const { return m_grid; }
    // Shows the records of `document`, which outlives the page.
    void showDocument(const ResultsDocument *document);

    // Accessible names, for screen readers.
    void nameInputs();
    // The control that takes the keys when the page is shown.
    QWidget *firstField() const;

signals:
    void recordActivated();
    // The right button over `row` (-1 outside the records).
    void recordMenuRequested(int row, const QPoint &globalPos);
    // A record was dragged from row `from` to row `to`.
    void rowMoved(int from, int to);
    // Another record, or none, is highlighted.
    void highlightChanged();

private:
    ReviewGridView *m_grid = nullptr;
    ReviewGridModel *m_model = nullptr;
};
