#pragma once

#include <QAbstractTableModel>

class ResultsDocument;

// The review grid over the open results file: one row per record, the
// record numbers as the fixed column and the headings as the fixed row.
// It follows the document's announcements of every change. Fields are
// decoded only for the cells on screen.
// reviewGridHeadings() in the window's language.
QStringList shownReviewGridHeadings();

class ReviewGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit ReviewGridModel(const ResultsDocument *document, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    // The record numbers from `row` down change with a row added or gone.
    void renumberFrom(int row);

    const ResultsDocument *m_document;
};
