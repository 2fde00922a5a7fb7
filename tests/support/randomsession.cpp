#include "randomsession.h"

#include "app/cvunit1.h"
#include "scripteddialogs.h"

#include "ui/details/detailspage.h"
#include "ui/entry/octalcodeedit.h"
#include "ui/entry/testsgridview.h"
#include "engine/identification/calcidtable.h"
#include "ui/identification/idtablegridview.h"
#include "ui/results/cvsort.h"
#include "engine/results/resultsfile.h"
#include "ui/results/reviewgridview.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTest>

namespace {

QStringList recordsOf(const ResultsDocument &store)
{
    QStringList lines;
    for (const ResultsRecord &record : store.records())
        lines << record.fields().join(QLatin1Char('\t'));
    return lines;
}

// Typed text in any script: QTest's key helpers take only ASCII keys.
void typeText(QWidget *widget, const QString &text)
{
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(widget, &release);
    }
}

UserDialogs::Answer randomAnswer(int value)
{
    // Mostly Yes, so that records pile up.
    if (value < 6)
        return UserDialogs::Answer::Yes;
    return value < 8 ? UserDialogs::Answer::No : UserDialogs::Answer::Cancel;
}

} // namespace

RandomSession::RandomSession(TForm1 &form, ScriptedDialogs &dialogs, quint32 seed)
    : m_form(form), m_dialogs(dialogs), m_random(seed)
{
}

QString RandomSession::step()
{
    ++m_actions;
    // Let the window paint now and then, as it would between keystrokes.
    if (m_actions % 10 == 0)
        QCoreApplication::processEvents();
    // Keep the record of shown dialogs short over a long run.
    if (m_dialogs.shown.size() > 100)
        m_dialogs.clear();
    const int roll = pick(100);
    if (roll < 30)
        return typeInGrid();
    if (roll < 40)
        return clickInGrid();
    if (roll < 55)
        return typeDigit();
    if (roll < 70)
        return actOnTable();
    if (roll < 73)
        return changeSystem();
    if (roll < 80)
        return editDetails();
    if (roll < 92)
        return recordCommand();
    if (roll < 95)
        return sort();
    return saveAndReload();
}

QString RandomSession::typeInGrid()
{
    auto *grid = m_form.findChild<TestsGridView *>(QStringLiteral("TestsGrid"));
    const QString keys = QStringLiteral("+-?=_/x+-");
    const QChar key = keys.at(pick(int(keys.size())));
    grid->setFocus();
    QTest::keyClick(grid, key.toLatin1());
    return QStringLiteral("key %1 in the test grid").arg(key);
}

QString RandomSession::clickInGrid()
{
    const int rows = m_form.testEntry().rowCount();
    if (rows == 0)
        return QStringLiteral("no test to click");
    const int row = pick(rows);
    switch (pick(4)) {
    case 0: {
        auto *grid = m_form.findChild<TestsGridView *>(QStringLiteral("TestsGrid"));
        grid->scrollTo(grid->model()->index(row, 0));
        const QPoint point = grid->visualRect(grid->model()->index(row, 1)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, point);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, point);
        return QStringLiteral("double click on test row %1").arg(row);
    }
    case 1:
        m_form.TestsGridMouseUp(row);
        m_form.PositiveResultClick();
        return QStringLiteral("pop-up + on test row %1").arg(row);
    case 2:
        m_form.TestsGridMouseUp(row);
        m_form.NegativeResultClick();
        return QStringLiteral("pop-up - on test row %1").arg(row);
    default:
        m_form.TestsGridMouseUp(row);
        m_form.IndeterminateResultClick();
        return QStringLiteral("pop-up ? on test row %1").arg(row);
    }
}

QString RandomSession::typeDigit()
{
    auto *field = m_form.findChild<OctalCodeEdit *>(QStringLiteral("OctCodeEdit"));
    const int length = int(field->text().size());
    if (length == 0)
        return QStringLiteral("no code to type");
    field->setFocus();
    const int caret = pick(length + 1);
    field->setCursorPosition(caret);
    if (pick(10) == 0) {
        QTest::keyClick(field, Qt::Key_Backspace);
        return QStringLiteral("backspace at %1 of the code").arg(caret);
    }
    const char digit = char('0' + pick(10));
    QTest::keyClick(field, digit);
    return QStringLiteral("digit %1 at %2 of the code").arg(digit).arg(caret);
}

QString RandomSession::actOnTable()
{
    const int column = 1 + pick(5);
    const int row = pick(3) == 0 ? 0 : (pick(2) ? 1 : 8);
    switch (pick(3)) {
    case 0:
        if (m_form.IdTableGridMouseUp(column, row)) {
            m_form.IdPopupMenuPopup();
            m_form.PreferredOrgClick();
        }
        return QStringLiteral("menu: preferred organism in column %1").arg(column);
    case 1:
        if (m_form.IdTableGridMouseUp(column, row)) {
            m_form.IdPopupMenuPopup();
            m_form.ExtraTestsOrgClick();
        }
        return QStringLiteral("menu: additional tests for column %1").arg(column);
    default: {
        auto *grid = m_form.findChild<IdTableGridView *>(QStringLiteral("IdTableGrid"));
        grid->showCurrentCell(column, row == 0 ? 1 : row);
        m_form.IdTableGridMouseUp(column, row == 0 ? 1 : row);
        m_form.IdTableGridDblClick();
        return QStringLiteral("double click on table cell %1,%2").arg(column).arg(row);
    }
    }
}

QString RandomSession::changeSystem()
{
    const int systems = int(m_form.config().systems.size());
    const int tag = 1 + pick(systems);
    m_form.SystemMenu(tag);
    return QStringLiteral("system %1").arg(tag);
}

QString RandomSession::editDetails()
{
    const QStringList names = {QStringLiteral("Smith"), QString::fromUtf8("Müller, Zoë"), QString::fromUtf8("王小明"),
                               QStringLiteral("O'Brien"), QString()};
    auto *name = m_form.findChild<QLineEdit *>(QStringLiteral("NameEdit"));
    auto *acc = m_form.findChild<QLineEdit *>(QStringLiteral("AccNumEdit"));
    if (pick(2)) {
        name->setFocus();
        name->selectAll();
        typeText(name, names.at(pick(int(names.size()))));
    } else {
        acc->setFocus();
        acc->selectAll();
        QTest::keyClicks(acc, QStringLiteral("A%1").arg(pick(100000)));
    }
    return QStringLiteral("details typed");
}

QString RandomSession::recordCommand()
{
    const int count = m_form.results().count();
    if (count > 0)
        m_form.reviewGrid()->selectRow(pick(count));
    const UserDialogs::Answer answer = randomAnswer(pick(10));
    m_dialogs.answers = {answer};
    const char *commands[] = {"Append1", "Insert1", "Replace1", "Delete1", "Recall1", "Append2"};
    const char *command = commands[pick(6)];
    QAction *action = m_form.findChild<QAction *>(QString::fromLatin1(command));
    if (action->isEnabled())
        action->trigger();
    return QStringLiteral("%1 answered %2").arg(QString::fromLatin1(command)).arg(int(answer));
}

QString RandomSession::sort()
{
    TSortForm *form = m_form.sortForm();
    if (!form || m_form.results().count() == 0)
        return QStringLiteral("nothing to sort");
    form->ComboBox1()->setCurrentIndex(pick(7));
    (pick(2) ? form->ascendingButton() : form->descendingButton())->setChecked(true);
    form->OKButtonClick();
    return QStringLiteral("sort by choice %1").arg(form->ComboBox1()->currentIndex());
}

QString RandomSession::saveAndReload()
{
    if (!m_form.Save1Click())
        return QStringLiteral("save failed");
    ++m_saves;
    m_savedRecords = recordsOf(m_form.results());
    m_compareSaved = true;
    m_form.LoadResults(m_form.ResultsFileName());
    return QStringLiteral("save and reload");
}

QString RandomSession::check()
{
    const TestEntry &entry = m_form.testEntry();
    if (entry.codeText() != entry.computedCode())
        return QStringLiteral("the code %1 is not the results' code %2").arg(entry.codeText(), entry.computedCode());
    auto *field = m_form.findChild<OctalCodeEdit *>(QStringLiteral("OctCodeEdit"));
    if (field->text() != entry.codeText())
        return QStringLiteral("the field shows %1, the entry holds %2").arg(field->text(), entry.codeText());
    int indeterminate = 0;
    for (int row = 0; row < entry.rowCount(); ++row)
        indeterminate += entry.result(row) == TestResult::Indeterminate ? 1 : 0;
    if (indeterminate != entry.indeterminateCount())
        return QStringLiteral("%1 results are ? but the count is %2").arg(indeterminate).arg(entry.indeterminateCount());
    if (m_form.currentSystemRow() && indeterminate > m_form.currentSystemRow()->maxNulls)
        return QStringLiteral("%1 ? results exceed the limit").arg(indeterminate);
    auto *grid = m_form.findChild<TestsGridView *>(QStringLiteral("TestsGrid"));
    if (entry.rowCount() > 0 && grid->currentIndex().row() != entry.currentRow())
        return QStringLiteral("the grid shows row %1, the entry row %2").arg(grid->currentIndex().row()).arg(entry.currentRow());

    const IdSession &session = m_form.session();
    if (session.hasSystem()) {
        // The table must be what a fresh calculation gives for these results
        // and the same choices.
        IdTable fresh;
        fresh.setUpCaptions();
        fresh.setPreferredColumn(session.table().preferredColumn());
        for (int column = 1; column < IdTable::ColumnCount; ++column)
            fresh.setInclusion(column, session.table().inclusion(column));
        const CalcResult result = CalcIdTable(fresh, entry, session.data(), session.system().id, false);
        for (int column = 0; column < IdTable::ColumnCount; ++column) {
            for (int row = 0; row < IdTable::RowCount; ++row) {
                if (fresh.cell(column, row) != session.table().cell(column, row))
                    return QStringLiteral("cell %1,%2 reads \"%3\", a fresh calculation gives \"%4\"")
                        .arg(column)
                        .arg(row)
                        .arg(session.table().cell(column, row), fresh.cell(column, row));
            }
        }
        QStringList notes = result.notes;
        if (result.ranked.empty())
            notes.prepend(QString::fromLatin1(NoOrganismFits));
        if (notes != session.notes())
            return QStringLiteral("the comment lines differ from a fresh calculation");
        if (session.table().preferredColumn() > session.rankedCount())
            return QStringLiteral("column %1 is preferred, but only %2 organisms are ranked")
                .arg(session.table().preferredColumn())
                .arg(session.rankedCount());
    }

    const ResultsDocument &store = m_form.results();
    QAbstractItemModel *model = m_form.reviewGrid()->model();
    if (model->rowCount() != store.count())
        return QStringLiteral("the grid has %1 rows for %2 records").arg(model->rowCount()).arg(store.count());
    for (int row = 0; row < store.count(); ++row) {
        if (model->headerData(row, Qt::Vertical).toInt() != row + 1)
            return QStringLiteral("record %1 is numbered %2").arg(row + 1).arg(model->headerData(row, Qt::Vertical).toInt());
    }
    if (m_compareSaved) {
        // Right after a save and reload the records must be the saved ones.
        m_compareSaved = false;
        if (store.hasUnsavedChanges() || m_savedRecords != recordsOf(store))
            return QStringLiteral("the records read back differ from the records saved");
    }
    return QString();
}
