/*
 * Builds the identification page at fixed pixel geometry, with every part read from one IdSession.
 * On the left sit the octal code field and the test grid; on the right sit the identification
 * table's title, its grid and the comment memo. The grids' and code field's signals are connected
 * to the page's own handlers. After each change, refresh pulls the entry's results, the current
 * row, the code and the table back from the session. Column fitting and the memo are redone only
 * when the session's calculation count has moved. A focusChanged hook records whether the code
 * field held the keys last, and takeEntryFocus uses it.
 */
#include "ui/identification/identificationpage.h"

#include "engine/identification/idsession.h"
#include "engine/identification/idtablelayout.h"
#include "engine/report/reportinput.h"
#include "ui/entry/testsgridmodel.h"
#include "ui/entry/testsgridview.h"
#include "ui/identification/idtablegridview.h"
#include "ui/identification/idtablemodel.h"
#include "ui/shared/designfonts.h"
#include "ui/shared/designwidgets.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>

namespace {

const QString kArial = QStringLiteral("Arial");

} // namespace

IdentificationPage::IdentificationPage(const IdSession &session, QWidget *parent)
    : QWidget(parent), m_session(session)
{
    QFrame *panel3 = makePanel(this, QStringLiteral("Panel3"), QRect(8, 4, 185, 54));
    panel3->setAccessibleName(tr("Test results and octal code"));
    QLabel *title = makeLabel(panel3, QStringLiteral("TestResultsLabel"), tr("TEST RESULTS"),
                              pixelFont(kArial, 11, true));
    title->setAlignment(Qt::AlignCenter);
    title->setGeometry(2, 4, 181, 15);
    auto *rule = new QFrame(panel3);
    rule->setObjectName(QStringLiteral("Bevel1"));
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Raised);
    rule->setGeometry(8, 21, 169, 3);
    //: A screen reader's name for the horizontal line under the title.
    rule->setAccessibleName(tr("Rule"));
    // The caption comes from the report's translation context, so the field and the report name
    // the code alike; nameInputs reuses this label's text as the field's accessible name.
    m_octCodeLabel = makeLabel(panel3, QStringLiteral("OctCodeLabel"), QCoreApplication::translate("report", report::OctalCodeCaption),
                               pixelFont(kArial, 11, true));
    m_octCodeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_octCodeLabel->setGeometry(4, 29, 77, 14);
    m_octCodeEdit = new OctalCodeEdit(panel3);
    m_octCodeEdit->setObjectName(QStringLiteral("OctCodeEdit"));
    // The width 65 holds only until fitCodeField sizes the field to the chosen system's code.
    m_octCodeEdit->setGeometry(81, 29, 65, 14);
    m_octCodeEdit->setFrame(false);
    m_octCodeEdit->setFont(pixelFont(QStringLiteral("Courier New"), 11));
    m_octCodeEdit->setTextMargins(0, 0, 0, 0);

    QFrame *testsPanel = makePanel(this, QStringLiteral("TestsPanel"), QRect(8, 58, 185, 292));
    testsPanel->setAccessibleName(tr("Test results"));
    m_testsGrid = new TestsGridView(testsPanel);
    m_testsGrid->setObjectName(QStringLiteral("TestsGrid"));
    m_testsGrid->setGeometry(1, 1, 183, 290);
    // The model keeps a pointer into the session's entry, so the session must outlive this page,
    // as the m_session reference already requires.
    m_testsModel = new TestsGridModel(&m_session.entry(), this);
    m_testsGrid->setModel(m_testsModel);

    m_idTitlePanel = new QLabel(tr("IDENTIFICATION TABLE"), this);
    m_idTitlePanel->setObjectName(QStringLiteral("IdTitlePanel"));
    m_idTitlePanel->setTextFormat(Qt::PlainText);
    m_idTitlePanel->setFrameShape(QFrame::Panel);
    m_idTitlePanel->setFrameShadow(QFrame::Sunken);
    m_idTitlePanel->setAlignment(Qt::AlignCenter);
    m_idTitlePanel->setFont(pixelFont(kArial, 11, true));
    m_idTitlePanel->setGeometry(200, 4, 426, 30);

    QFrame *panel2 = makePanel(this, QStringLiteral("Panel2"), QRect(200, 34, 426, 317));
    panel2->setAccessibleName(tr("Identification table and comments"));
    m_idTableGrid = new IdTableGridView(panel2);
    m_idTableGrid->setObjectName(QStringLiteral("IdTableGrid"));
    m_idTableGrid->setGeometry(6, 6, 414, 272);
    m_idTableModel = new IdTableModel(&m_session.table(), this);
    m_idTableGrid->setModel(m_idTableModel);

    m_notesMemo = new QPlainTextEdit(panel2);
    m_notesMemo->setObjectName(QStringLiteral("NotesMemo"));
    m_notesMemo->setGeometry(6, 278, 414, 33);
    m_notesMemo->setReadOnly(true);
    m_notesMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_notesMemo->setFocusPolicy(Qt::ClickFocus);
    // Only two or three lines fit, and a strip can have six: whenever a
    // line is hidden, the scroll bar reaches it.
    m_notesMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_notesMemo->setFont(pixelFont(kArial, 9));
    // The read-only memo takes the Button color as its base, so it reads as part of the panel and
    // not as an input box.
    QPalette face = m_notesMemo->palette();
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    m_notesMemo->setPalette(face);

    setUpTestsGrid();
    setUpIdTableGrid();

    // Where the keys were before a menu took them.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // Focus passing into a menu or menu bar, or to no widget at all, leaves the flag
        // unchanged, so takeEntryFocus goes back to whichever field was used before the menu
        // opened.
        if (now && !qobject_cast<QMenu *>(now) && !qobject_cast<QMenuBar *>(now))
            m_octalWasLast = now == m_octCodeEdit;
    });
}

void IdentificationPage::setUpTestsGrid()
{
    m_testsGrid->setFont(pixelFont(kArial, 9));
    // Every row has a fixed height of 14 pixels, since the view's vertical header is set to fixed
    // sizing.
    m_testsGrid->verticalHeader()->setDefaultSectionSize(14);
    m_testsGrid->setColumnWidth(TestsGridModel::ResultColumn, 15);
    m_testsGrid->setColumnWidth(TestsGridModel::CodeColumn, 30);
    m_testsGrid->setColumnWidth(TestsGridModel::NameColumn, 150);

    connect(m_testsGrid, &TestsGridView::keyTyped, this, &IdentificationPage::testKeyTyped);
    connect(m_testsGrid, &TestsGridView::rowDoubleClicked, this, &IdentificationPage::testDoubleClicked);
    connect(m_testsGrid, &TestsGridView::currentRowChanged, this, &IdentificationPage::currentTestRowChanged);
    connect(m_testsGrid, &TestsGridView::contextMenuAt, this, &IdentificationPage::testMenuRequested);
    connect(m_octCodeEdit, &OctalCodeEdit::edited, this, &IdentificationPage::octalCodeEdited);
}

void IdentificationPage::setUpIdTableGrid()
{
    const QFont gridFont = pixelFont(kArial, 9);
    m_idTableGrid->setFont(gridFont);
    m_idTableGrid->horizontalHeader()->setFont(gridFont);
    m_idTableGrid->verticalHeader()->setFont(gridFont);
    m_idTableGrid->verticalHeader()->setDefaultSectionSize(15);
    m_idTableGrid->horizontalHeader()->setFixedHeight(15);
    // The row one before HumanIsolateRow is made 16 pixels high, one more than the others.
    m_idTableGrid->setRowHeight(IdTable::HumanIsolateRow - 1, 16);
    idtablelayout::ColumnWidths widths;
    // These are the starting widths: 98 pixels for the first column and 103 for each of the rest.
    // fitOrganismColumns replaces them after a calculation.
    widths.fill(103);
    widths[0] = 98;
    m_idTableGrid->setColumnWidths(widths);
    m_idTableModel->tableChanged();

    connect(m_idTableGrid, &IdTableGridView::cellActivated, this, &IdentificationPage::organismActivated);
    connect(m_idTableGrid, &IdTableGridView::currentCellChanged, this, &IdentificationPage::currentCellChanged);
    connect(m_idTableGrid, &IdTableGridView::contextMenuAt, this, &IdentificationPage::organismMenuRequested);
}

void IdentificationPage::setOctalKeyFilter(OctalCodeEdit::KeyFilter filter)
{
    m_octCodeEdit->setKeyFilter(std::move(filter));
}

void IdentificationPage::showSystemTitle(const QString &systemTitle)
{
    m_idTitlePanel->setText(tr("IDENTIFICATION TABLE for %1").arg(systemTitle));
}

void IdentificationPage::systemChanged()
{
    // The model is reset before the field is fitted, because the new system brings new rows and a
    // new code length.
    m_testsModel->reload();
    fitCodeField();
}

void IdentificationPage::fitCodeField()
{
    const TestEntry &entry = m_session.entry();
    // Up to 42 tests the code fits in a fixed-pitch font; longer codes need
    // the narrower proportional one. The size is the window's to scale.
    QFont font = m_octCodeEdit->font();
    font.setFamily(entry.usesProportionalFont() ? kArial : QStringLiteral("Courier New"));
    m_octCodeEdit->setFont(font);
    // The field is 4 pixels wider than the code's advance, so a code measuring 60 pixels gets a
    // 64-pixel field; the height is left for the window to scale.
    const int width = QFontMetrics(font).horizontalAdvance(entry.octalCode()) + 4;
    m_octCodeEdit->resize(width, m_octCodeEdit->height());
}

void IdentificationPage::refresh()
{
    const TestEntry &entry = m_session.entry();
    // Results are synced first, because a reset here can change the row count that showCurrentRow
    // checks against.
    m_testsModel->resultsChanged();
    m_testsGrid->showCurrentRow(entry.currentRow());
    m_octCodeEdit->showText(entry.codeText());

    // A new calculation count means the table was recalculated, so columns, notice and memo are
    // rebuilt. Otherwise the model is still told of the table change, for example so a moved
    // current cell is redrawn.
    if (m_session.calculationCount() != m_shownCalculation) {
        m_shownCalculation = m_session.calculationCount();
        m_idTableModel->tableChanged();
        m_idTableGrid->setNotice(m_session.noOrganismFits() ? QCoreApplication::translate("IdSession", NoOrganismFits) : QString());

        // The comment memo: its lines and its first line in view (its
        // scroll bar comes whenever lines are hidden).
        const QStringList &notes = m_session.notes();
        const QString memoText = notes.join(QLatin1Char('\n'));
        // The memo is replaced only when its text differs, so an unchanged memo keeps its
        // document.
        if (m_notesMemo->toPlainText() != memoText)
            m_notesMemo->setPlainText(memoText);
        // Every calculation puts the memo's first line back in view.
        m_notesMemo->moveCursor(QTextCursor::Start);
        m_notesMemo->ensureCursorVisible();

        fitOrganismColumns();
        // Only a new profile scrolls the grid back to the first organism; other recalculations
        // keep the user's scroll position.
        if (m_session.lastWasNewProfile())
            m_idTableGrid->scrollToFirstOrganism();
    } else {
        m_idTableModel->tableChanged();
    }
    const IdSession::Cell cell = m_session.currentCell();
    m_idTableGrid->showCurrentCell(cell.column, cell.row);
}

void IdentificationPage::showCurrentTestRow(int row)
{
    m_testsGrid->showCurrentRow(row);
}

void IdentificationPage::showCurrentCell(int column, int row)
{
    m_idTableGrid->showCurrentCell(column, row);
}

void IdentificationPage::fitOrganismColumns()
{
    const QFont font = m_idTableGrid->font();
    // Widths depend on the font, so a new font, for example after the window rescales it, drops
    // every cached width.
    if (font != m_measuredFont) {
        m_measuredFont = font;
        m_textWidths.clear();
    }
    const QFontMetrics metrics(font);
    // The table's texts repeat from one keystroke to the next; each is
    // measured once per font.
    auto measure = [&](const QString &text) {
        auto it = m_textWidths.constFind(text);
        if (it != m_textWidths.constEnd())
            return *it;
        // The cache is bounded by dropping it whole past 4000 entries, after which it refills from
        // the texts still in use.
        if (m_textWidths.size() > 4000)
            m_textWidths.clear();
        const int width = metrics.horizontalAdvance(text);
        m_textWidths.insert(text, width);
        return width;
    };
    // The layout gets the grid's width, the first column's current width and the cached measure,
    // and it returns every column's width.
    const idtablelayout::ColumnWidths widths = idtablelayout::AdjustIdTableCols(
        m_session.table(), m_idTableGrid->gridWidth(), m_idTableGrid->tableColumnWidth(0), measure);
    m_idTableGrid->setColumnWidths(widths);
}

void IdentificationPage::nameInputs()
{
    nameInput(m_octCodeEdit, m_octCodeLabel->text());
    nameInput(m_testsGrid, tr("Test results"));
    nameInput(m_idTableGrid, tr("Identification table"));
    nameInput(m_notesMemo, tr("Comments"));
}

QWidget *IdentificationPage::firstField() const
{
    return m_testsGrid;
}

void IdentificationPage::takeEntryFocus()
{
    // Focus and caret are set explicitly, because setFocus on a field that already has focus sends
    // no focus event. That means focusInEvent's move to the first digit would not happen on its
    // own.
    if (m_octalWasLast) {
        m_octCodeEdit->setFocus(Qt::OtherFocusReason);
        m_octCodeEdit->deselect();
        m_octCodeEdit->setCursorPosition(0);
    } else {
        m_testsGrid->setFocus(Qt::OtherFocusReason);
    }
}
