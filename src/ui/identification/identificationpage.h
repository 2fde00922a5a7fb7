#pragma once

#include "ui/entry/octalcodeedit.h"

#include <QFont>
#include <QHash>
#include <QWidget>

class IdSession;
class IdTableGridView;
class IdTableModel;
class QLabel;
class QPlainTextEdit;
class TestsGridModel;
class TestsGridView;

// The Organism Identification page: the test grid and the octal code
// field, where results are entered, and the identification table with its
// comment lines. It shows the session's state and passes on what the user
// does; the window runs the handlers and then asks the page to show the
// outcome.
class IdentificationPage : public QWidget
{
    Q_OBJECT
public:
    // `session` holds the texts shown; it outlives the page.
    explicit IdentificationPage(const IdSession &session, QWidget *parent = nullptr);

    void setOctalKeyFilter(OctalCodeEdit::KeyFilter filter);

    // The title above the table names the current system.
    void showSystemTitle(const QString &systemTitle);
    // A system was chosen: its tests, and the code field's font and width.
    void systemChanged();
    // Shows the entry's and the table's state after a handler ran.
    void refresh();
    void showCurrentTestRow(int row);
    void showCurrentCell(int column, int row);
    // Fits the organism columns to their texts.
    void fitOrganismColumns();

    // Accessible names, for screen readers.
    void nameInputs();
    // The control that takes the keys when the page is shown.
    QWidget *firstField() const;
    // Gives the keys back to the entry control the user was in last: the
    // octal code field, with the caret on its first digit, or else the
    // test grid.
    void takeEntryFocus();

signals:
    // The test grid: a key it does not use itself, a double click, the
    // current row moved, the right button over `row` (-1 outside).
    void testKeyTyped(QChar key);
    void testDoubleClicked();
    void currentTestRowChanged(int row);
    void testMenuRequested(int row, const QPoint &globalPos);
    // The user changed the code.
    void octalCodeEdited(const QString &text);
    // The identification grid: double click or Enter, the current cell
    // moved, the right button over a cell ((-1, -1) outside).
    void organismActivated();
    void currentCellChanged(int column, int row);
    void organismMenuRequested(int column, int row, const QPoint &globalPos);

private:
    void setUpTestsGrid();
    void setUpIdTableGrid();
    // Sets the code field's font and width for the current system.
    void fitCodeField();

    const IdSession &m_session;
    QLabel *m_octCodeLabel = nullptr;
    OctalCodeEdit *m_octCodeEdit = nullptr;
    TestsGridView *m_testsGrid = nullptr;
    TestsGridModel *m_testsModel = nullptr;
    QLabel *m_idTitlePanel = nullptr;
    IdTableGridView *m_idTableGrid = nullptr;
    IdTableModel *m_idTableModel = nullptr;
    QPlainTextEdit *m_notesMemo = nullptr;

    // The octal code field had the keys last (menus aside).
    bool m_octalWasLast = false;
    int m_shownCalculation = -1;
    QFont m_measuredFont;
    QHash<QString, int> m_textWidths;
};
