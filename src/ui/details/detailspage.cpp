/*
 * Builds and runs the patient and specimen details panel: fixed-position fields for accession
 * number, name and date, two editable pick lists (specimen type and source) and four lines of
 * notes. Each one-line field gets a LimitValidator through limitField. Input that is too long is
 * refused whole and reported through showLimit, which beeps, shows a tool tip and emits
 * limitReached. Each pick list is backed by a WordList that is loaded from a file in the work
 * folder, edited through a context menu and merged back when the program closes.
 * UserNotesMemoChange keeps the notes within their character and line limits by putting back the
 * last accepted text. setFromRecord fills every field from a record and skips those limits;
 * notesLines gives the notes back as exactly four lines.
 */
#include "ui/details/detailspage.h"

#include "ui/details/limitvalidator.h"
#include "ui/details/notesfield.h"

#include "engine/config/systemconfig.h"
#include "engine/details/detailslimits.h"
#include "engine/results/resultsrecord.h"
#include "ui/shared/designfonts.h"
#include "ui/shared/designwidgets.h"
#include "ui/results/reviewgridmodel.h"
#include "ui/shared/userdialogs.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>

namespace {

// Matches the four notes fields of a record, NotesLine1Field to NotesLine4Field.
constexpr int MaxNotesLines = 4;

// How many lines the notes take: a last line that is empty (Enter after
// the last line) does not count.
int countedLines(const QStringList &lines)
{
    // For example, ["one", "two", ""] counts as 2, while ["one", "", "two"] counts as 3.
    int count = int(lines.size());
    if (count > 0 && lines.last().isEmpty())
        --count;
    return count;
}

} // namespace

DetailsPage::DetailsPage(QWidget *parent) : QWidget(parent)
{
    createControls();

    // The limits of the two pick lists are set in setUpPickList.
    limitField(m_c.accNumEdit, detailslimits::AccNum, m_accNumLabel, tr("Accession Number"));
    limitField(m_c.nameEdit, detailslimits::Name, m_nameLabel, tr("Name"));
    limitField(m_c.dateEdit, detailslimits::Date, m_dateLabel, tr("Date"));

    connect(m_c.accNumEdit, &QLineEdit::textChanged, this, &DetailsPage::AccNumEditChange);
    // A scanner types on after the field is full; what it typed is lost and
    // the number left is not the one scanned. It stays marked until the
    // user changes it.
    connect(m_c.accNumEdit, &QLineEdit::inputRejected, this, [this] { markAccNumCut(true); });
    // textEdited comes only from the user, not from setText, so filling the field in code does not
    // remove the mark. setFromRecord and ClearButtonClick remove it themselves.
    connect(m_c.accNumEdit, &QLineEdit::textEdited, this, [this] { markAccNumCut(false); });
    connect(m_c.nameEdit, &QLineEdit::textChanged, this, &DetailsPage::NameEditChange);

    // Scroll bars coming and going would change the width the notes wrap
    // at, and so the lines counted; four lines need none.
    m_c.userNotesMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The notes wrap at the widget's width, so no horizontal scroll bar is needed.
    m_c.userNotesMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(m_c.userNotesMemo, &QPlainTextEdit::textChanged, this, &DetailsPage::UserNotesMemoChange);
    connect(m_c.clearButton, &QPushButton::clicked, this, &DetailsPage::ClearButtonClick);

    setUpPickList(&m_spec, m_c.specCombo, wordlist::SpecimenFileName, "SpecPopupMenu", "InsertSpecItem",
                  "DeleteSpecItem");
    setUpPickList(&m_source, m_c.sourceCombo, wordlist::SourceFileName, "SourcePopupMenu", "InsertSourceItem",
                  "DeleteSourceItem");
    connect(m_spec.menu, &QMenu::aboutToShow, this, &DetailsPage::SpecPopupMenuPopup);
    connect(m_source.menu, &QMenu::aboutToShow, this, &DetailsPage::SourcePopupMenuPopup);
    connect(m_spec.insertItem, &QAction::triggered, this, &DetailsPage::InsertSpecItemClick);
    connect(m_source.insertItem, &QAction::triggered, this, &DetailsPage::InsertSourceItemClick);
    connect(m_spec.deleteItem, &QAction::triggered, this, &DetailsPage::DeleteSpecItemClick);
    connect(m_source.deleteItem, &QAction::triggered, this, &DetailsPage::DeleteSourceItemClick);

    // The specimen list starts with the built-in types and the source list starts empty;
    // loadWordLists may replace either one later.
    m_spec.list = WordList::fromTexts(wordlist::defaultSpecimenTypes());
    showList(&m_spec);
    showList(&m_source);

    // Enter in a one-line field goes on to the next field, as a barcode
    // scanner's Enter after the number expects; the notes keep Enter for
    // their lines, and Enter in the date goes back to the first field.
    const QList<QWidget *> order = {m_c.accNumEdit, m_c.nameEdit, m_c.specCombo, m_c.sourceCombo,
                                    m_c.userNotesMemo, m_c.dateEdit};
    for (int i = 0; i < order.size(); ++i) {
        QWidget *field = order[i];
        QLineEdit *edit = qobject_cast<QLineEdit *>(field);
        // An editable combo box takes Enter through its line edit.
        if (auto *combo = qobject_cast<QComboBox *>(field))
            edit = combo->lineEdit();
        // The notes are a QPlainTextEdit, not a line edit, so they are skipped and keep Enter for
        // new lines.
        if (!edit)
            continue;
        // The order wraps around: for the date (i = 5), next is order[0], the accession number.
        QWidget *next = order[(i + 1) % order.size()];
        connect(edit, &QLineEdit::returnPressed, next, [next] { next->setFocus(Qt::TabFocusReason); });
    }
}

void DetailsPage::createControls()
{
    const QString arial = QStringLiteral("Arial");
    QFrame *panel = makePanel(this, QStringLiteral("PatSpecPanel"), QRect(8, 8, 617, 313));
    panel->setAccessibleName(tr("Patient and specimen details"));
    const QFont fieldFont = pointFont(arial, 10);

    // Right-aligned captions that end at x = 197.
    auto makeRightLabel = [&](const QString &name, const QString &text, int y) {
        QLabel *label = makeLabel(panel, name, text, pointFont(arial, 10, true));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // x = 197 - 190 = 7 with a width of 190, so every caption ends at x = 197, just before the
        // fields start at x = 208.
        label->setGeometry(197 - 190, y, 190, 18);
        return label;
    };
    m_accNumLabel = makeRightLabel(QStringLiteral("AccNumLabel"), tr("Accession Number"), 24);
    m_nameLabel = makeRightLabel(QStringLiteral("NameLabel"), tr("Name"), 72);
    m_specLabel = makeRightLabel(QStringLiteral("SpecLabel"), tr("Specimen Type"), 120);
    m_sourceLabel = makeRightLabel(QStringLiteral("SourceLabel"), tr("Source (Ward/Location)"), 168);
    m_notesLabel = makeRightLabel(QStringLiteral("UserNotesLabel"), tr("Notes"), 216);
    m_dateLabel = makeLabel(panel, QStringLiteral("DateLabel"), tr("Date"), pointFont(arial, 10, true));
    m_dateLabel->setGeometry(456, 24, 38, 18);

    auto makeEdit = [&](const QString &name, const QRect &geometry, int maxLength) {
        auto *edit = new QLineEdit(panel);
        edit->setObjectName(name);
        edit->setFont(fieldFont);
        edit->setGeometry(geometry);
        // A length of 0 leaves Qt's default. For the three line edits, limitField later sets the
        // length to 32767 and leaves the limit to the validator.
        if (maxLength > 0)
            edit->setMaxLength(maxLength);
        return edit;
    };
    m_c.accNumEdit = makeEdit(QStringLiteral("AccNumEdit"), QRect(208, 21, 121, 24), 10);
    m_c.nameEdit = makeEdit(QStringLiteral("NameEdit"), QRect(208, 69, 233, 24), 24);
    m_c.dateEdit = makeEdit(QStringLiteral("DateEdit"), QRect(496, 21, 73, 24), 0);

    auto makeCombo = [&](const QString &name, int y) {
        auto *combo = new QComboBox(panel);
        combo->setObjectName(name);
        combo->setFont(fieldFont);
        combo->setEditable(true);
        // Enter never adds the typed text to the list; entries are added only through the Insert
        // menu item.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setMaxVisibleItems(12);
        // limitField, called from setUpPickList, later replaces this length with 32767.
        combo->lineEdit()->setMaxLength(20);
        combo->setGeometry(208, y, 233, 24);
        return combo;
    };
    m_c.specCombo = makeCombo(QStringLiteral("SpecCombo"), 117);
    m_c.sourceCombo = makeCombo(QStringLiteral("SourceCombo"), 165);

    m_c.userNotesMemo = new QPlainTextEdit(panel);
    m_c.userNotesMemo->setObjectName(QStringLiteral("UserNotesMemo"));
    m_c.userNotesMemo->setFont(fieldFont);
    m_c.userNotesMemo->setGeometry(208, 213, 369, 73);
    m_c.userNotesMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Tab moves on to the next field instead of typing a tab character into the notes.
    m_c.userNotesMemo->setTabChangesFocus(true);

    // The button's parent is the page, not the panel, so it sits below the panel, which ends at y
    // = 321.
    m_c.clearButton = new QPushButton(tr("&Clear"), this);
    m_c.clearButton->setObjectName(QStringLiteral("ClearButton"));
    m_c.clearButton->setFont(pointFont(QStringLiteral("MS Sans Serif"), 8));
    m_c.clearButton->setGeometry(280, 328, 75, 25);
    m_c.clearButton->setToolTip(tr("Clear all fields except Date"));

    setTabOrder(m_c.accNumEdit, m_c.nameEdit);
    setTabOrder(m_c.nameEdit, m_c.specCombo);
    setTabOrder(m_c.specCombo, m_c.sourceCombo);
    setTabOrder(m_c.sourceCombo, m_c.userNotesMemo);
    setTabOrder(m_c.userNotesMemo, m_c.dateEdit);
}

void DetailsPage::setCaptions(const Captions &captions)
{
    // Only these three captions can be set; the labels for name, notes and date keep their own
    // text.
    m_accNumLabel->setText(captions.accNumCaption);
    m_specLabel->setText(captions.specTypeCaption);
    m_sourceLabel->setText(captions.sourceCaption);
}

QLabel *DetailsPage::labelOf(Field field) const
{
    // Field::Date, and any value not listed, gives the date label through the return after the
    // switch.
    switch (field) {
    case Field::AccNum:
        return m_accNumLabel;
    case Field::Name:
        return m_nameLabel;
    case Field::Specimen:
        return m_specLabel;
    case Field::Source:
        return m_sourceLabel;
    case Field::Notes:
        return m_notesLabel;
    case Field::Date:
        break;
    }
    return m_dateLabel;
}

QString DetailsPage::label(Field field) const
{
    return labelOf(field)->text();
}

QString DetailsPage::caption(Field field) const
{
    switch (field) {
    case Field::AccNum:
        return captionOf(m_c.accNumEdit);
    case Field::Name:
        return captionOf(m_c.nameEdit);
    case Field::Specimen:
        return captionOf(m_c.specCombo);
    case Field::Source:
        return captionOf(m_c.sourceCombo);
    case Field::Date:
        return captionOf(m_c.dateEdit);
    case Field::Notes:
        break;
    }
    // The notes are named by their label's text, or "Notes" when the label is blank.
    const QString notes = m_notesLabel->text().trimmed();
    return notes.isEmpty() ? tr("Notes") : notes;
}

QString DetailsPage::fieldCaption(int resultsField) const
{
    switch (resultsField) {
    case DateField:
        return caption(Field::Date);
    case SpecNumField:
        return caption(Field::AccNum);
    case NameField:
        return caption(Field::Name);
    case SpecimenField:
        return caption(Field::Specimen);
    case SourceField:
        return caption(Field::Source);
    case NotesLine1Field:
    case NotesLine2Field:
    case NotesLine3Field:
    case NotesLine4Field:
        return caption(Field::Notes);
    default:
        // Any other results field is named by the heading of its column in the review grid.
        return shownReviewGridHeadings().value(gridColumnOfField(resultsField));
    }
}

void DetailsPage::nameInputs()
{
    nameInput(m_c.accNumEdit, label(Field::AccNum));
    nameInput(m_c.nameEdit, label(Field::Name));
    nameInput(m_c.specCombo, label(Field::Specimen));
    nameInput(m_c.sourceCombo, label(Field::Source));
    nameInput(m_c.userNotesMemo, label(Field::Notes));
    nameInput(m_c.dateEdit, label(Field::Date));
}

QWidget *DetailsPage::firstField() const
{
    return m_c.accNumEdit;
}

void DetailsPage::setUpPickList(PickList *pick, QComboBox *combo, const char *fileName, const char *menuName,
                                const char *insertName, const char *deleteName)
{
    pick->combo = combo;
    pick->fileName = QString::fromLatin1(fileName);
    QLineEdit *edit = combo->lineEdit();
    // The two pick lists are told apart by address: only m_spec gets the specimen limit and label.
    const bool isSpec = pick == &m_spec;
    pick->typingLimit = isSpec ? detailslimits::Specimen : detailslimits::Source;
    limitField(edit, pick->typingLimit, isSpec ? m_specLabel : m_sourceLabel,
               isSpec ? tr("Specimen Type") : tr("Source (Ward/Location)"));

    pick->menu = new QMenu(this);
    pick->menu->setObjectName(QString::fromLatin1(menuName));
    pick->insertItem = pick->menu->addAction(tr("&Insert Item into List"));
    pick->insertItem->setObjectName(QString::fromLatin1(insertName));
    pick->deleteItem = pick->menu->addAction(tr("&Delete Item from List"));
    pick->deleteItem->setObjectName(QString::fromLatin1(deleteName));

    // The combo box and its line edit both get the list's menu. Otherwise a right click on the
    // text would show the line edit's standard menu.
    for (QWidget *widget : {static_cast<QWidget *>(combo), static_cast<QWidget *>(edit)}) {
        widget->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(widget, &QWidget::customContextMenuRequested, this,
                [menu = pick->menu, widget](const QPoint &pos) { menu->popup(widget->mapToGlobal(pos)); });
    }

    // Choosing an entry longer than the typing limit shows it whole.
    auto showChosenWhole = [this, pick](int index) {
        // An index of -1 (nothing chosen, as showList leaves it) keeps the text as it is.
        if (index < 0)
            return;
        const QString entry = pick->combo->itemText(index);
        if (pick->combo->lineEdit()->text() != entry)
            setComboText(pick, entry);
    };
    // Both signals are needed: activated comes even when the same entry is chosen again, and
    // currentIndexChanged comes when the index changes from code or the keyboard.
    connect(combo, &QComboBox::currentIndexChanged, this, showChosenWhole);
    connect(combo, &QComboBox::activated, this, showChosenWhole);
}

void DetailsPage::setComboText(PickList *pick, const QString &text)
{
    setWholeText(pick->combo->lineEdit(), text);
}

void DetailsPage::limitField(QLineEdit *edit, int limit, QLabel *label, const QString &fallback)
{
    // The validator's parent is the edit, so it is deleted along with the edit.
    auto *limiter = new LimitValidator(limit, edit);
    // The widget's own limit would cut a paste silently.
    edit->setMaxLength(32767);
    edit->setValidator(limiter);
    // The fallback caption and the label are stored as properties, and captionOf reads them back.
    edit->setProperty("corvaleCaption", fallback);
    if (label)
        edit->setProperty("corvaleLabel", QVariant::fromValue(static_cast<QObject *>(label)));
    connect(edit, &QLineEdit::textChanged, limiter, [edit, limiter] { limiter->follow(int(edit->text().size())); });
    // The validator refused the input, so the user is told the field's caption and its current
    // limit.
    connect(edit, &QLineEdit::inputRejected, this, [this, edit, limiter] {
        showLimit(edit, tr("%1: at most %2 characters. What was typed or pasted was not entered.")
                            .arg(captionOf(edit))
                            .arg(limiter->limit()));
    });
}

QString DetailsPage::captionOf(QWidget *field) const
{
    QWidget *edit = field;
    // For a combo box, the properties are kept on its line edit.
    if (auto *combo = qobject_cast<QComboBox *>(field))
        edit = combo->lineEdit();
    // The label's current text comes first, because captions can change through setCaptions. The
    // stored fallback is used when there is no label or its text is blank.
    if (auto *label = qobject_cast<QLabel *>(edit->property("corvaleLabel").value<QObject *>())) {
        const QString caption = label->text().trimmed();
        if (!caption.isEmpty())
            return caption;
    }
    return edit->property("corvaleCaption").toString();
}

void DetailsPage::showLimit(QWidget *field, const QString &note)
{
    // The last note is kept in m_lastLimitNote.
    m_lastLimitNote = note;
    UserDialogs::instance().beep();
    // The note quotes a caption from crvle.ini; a tip takes "<b>" as markup
    // unless the text is given as escaped rich text.
    QToolTip::showText(field->mapToGlobal(QPoint(0, field->height())), Qt::convertFromPlainText(note), field,
                       QRect(), 6000);
    emit limitReached(note);
}

// The combo box shows the list's entries with nothing chosen; its text
// stays as it was.
void DetailsPage::showList(PickList *pick)
{
    // The text is saved first because clear() also empties the edit text. It is put back after
    // setting the index to -1.
    const QString text = pick->combo->currentText();
    pick->combo->clear();
    pick->combo->addItems(pick->list.texts());
    pick->combo->setCurrentIndex(-1);
    setComboText(pick, text);
}

void DetailsPage::loadWordLists(const QString &workDir)
{
    loadList(&m_spec, workDir, tr("The built-in specimen types are offered instead"));
    loadList(&m_source, workDir, tr("The list of sources starts empty"));
}

void DetailsPage::loadList(PickList *pick, const QString &workDir, const QString &instead)
{
    const wordlist::Load load = wordlist::load(QDir(workDir).filePath(pick->fileName));
    // A missing file is not an error: the list keeps what it already has.
    if (!load.exists)
        return;
    if (load.error.isError()) {
        // Writing this list at exit would replace entries nobody has seen.
        pick->keepFile = true;
        UserDialogs::instance().error(
            window(), QString::fromLatin1(ProgramTitle),
            load.error.message()
                + tr("\n\n%1, and %2 is left as it is when the program closes.")
                      .arg(instead, pick->fileName));
        return;
    }
    // The file's hash is kept so that saveMerged can receive it at exit along with the list.
    pick->keepFile = false;
    pick->list = load.list;
    pick->loadedSha256 = load.sha256;
    showList(pick);
}

bool DetailsPage::saveWordLists(const QString &workDir)
{
    // The specimen list is saved before the source list. A failure that has to be reported returns
    // false at once, so the source list is then not attempted.
    for (PickList *pick : {&m_spec, &m_source}) {
        if (pick->keepFile)
            continue;
        const FileError error = wordlist::saveMerged(QDir(workDir).filePath(pick->fileName), pick->list,
                                                     pick->loadedSha256);
        // A list nobody changed loses nothing when it cannot be written (a
        // folder that takes no new file): no message at every exit.
        if (error.isError() && pick->list.edits().empty())
            continue;
        // Reaching this point means the list has edits, and losing them must be reported.
        if (error.isError()) {
            UserDialogs::instance().error(window(), QString::fromLatin1(ProgramTitle),
                                          tr("Cannot create file %1.").arg(pick->fileName)
                                              + QStringLiteral("\n\n") + error.message());
            return false;
        }
    }
    return true;
}

report::Details DetailsPage::details() const
{
    report::Details details;
    // The captions come first, then the values the user entered.
    details.accNumLabel = label(Field::AccNum);
    details.dateLabel = label(Field::Date);
    details.nameLabel = label(Field::Name);
    details.specimenLabel = label(Field::Specimen);
    details.sourceLabel = label(Field::Source);
    details.notesLabel = label(Field::Notes);
    details.accNum = accNum();
    details.date = date();
    details.name = name();
    details.specimen = specimen();
    details.source = source();
    details.notesLines = notesLines();
    return details;
}

QString DetailsPage::date() const
{
    return m_c.dateEdit->text();
}

QString DetailsPage::accNum() const
{
    return m_c.accNumEdit->text();
}

QString DetailsPage::name() const
{
    return m_c.nameEdit->text();
}

QString DetailsPage::specimen() const
{
    return m_c.specCombo->currentText();
}

QString DetailsPage::source() const
{
    return m_c.sourceCombo->currentText();
}

QStringList DetailsPage::notesLines() const
{
    // Notes recalled from a record and not changed since are the record's
    // own lines, wrapped as they may be on this screen.
    if (!m_recalledNotes.isEmpty() && m_c.userNotesMemo->toPlainText() == m_recalledText)
        return m_recalledNotes;
    // Lines as displayed; but notes wider than the field (recalled ones,
    // kept whole, never cut) are their own lines.
    QStringList lines = notesfield::displayedLines(m_c.userNotesMemo, MaxNotesLines + 2);
    // More than four lines are shown, so each paragraph becomes one line instead. Soft line breaks
    // inside a paragraph are turned into spaces.
    if (countedLines(lines) > MaxNotesLines) {
        lines.clear();
        for (QTextBlock block = m_c.userNotesMemo->document()->begin(); block.isValid(); block = block.next())
            lines << block.text().replace(QChar::LineSeparator, QLatin1Char(' '));
    }
    // The result is always exactly four lines. For example, two lines typed give ["a", "b", "",
    // ""], and six paragraphs keep only the first four.
    lines = lines.mid(0, MaxNotesLines);
    while (lines.size() < MaxNotesLines)
        lines << QString();
    return lines;
}

void DetailsPage::setFromRecord(const ResultsRecord &record)
{
    // A record's notes are its four notes fields, in order.
    setFromRecord(record.field(DateField), record.field(SpecNumField), record.field(NameField),
                  record.field(SpecimenField), record.field(SourceField),
                  {record.field(NotesLine1Field), record.field(NotesLine2Field), record.field(NotesLine3Field),
                   record.field(NotesLine4Field)});
}

void DetailsPage::setFromRecord(const QString &date, const QString &accNum, const QString &name,
                                const QString &specimen, const QString &source, const QStringList &notesLines)
{
    setWholeText(m_c.dateEdit, date);
    // The mark is removed before the new number goes in, because setting text from code does not
    // emit textEdited.
    markAccNumCut(false);
    setWholeText(m_c.accNumEdit, accNum);
    setWholeText(m_c.nameEdit, name);
    // Setting no entry first makes sure the recalled text is not replaced by a list entry.
    m_spec.combo->setCurrentIndex(-1);
    setComboText(&m_spec, specimen);
    m_source.combo->setCurrentIndex(-1);
    setComboText(&m_source, source);

    // Empty lines at the end would only be blank lines below the notes;
    // they read back as the same empty lines.
    // A record has four lines of notes; a line break inside one would make
    // a fifth.
    QStringList lines;
    // For example, notes ["a", "", "", ""] become just "a" in the field. m_recalledNotes is padded
    // back to four lines below.
    for (const QString &line : notesLines.mid(0, MaxNotesLines))
        lines << withoutLineBreakers(line);
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // While m_settingNotes is true, UserNotesMemoChange accepts recalled notes that go past the
    // limits; the rollback resets the flag at the end of the scope.
    QScopedValueRollback<bool> setting(m_settingNotes, true);
    m_c.userNotesMemo->setPlainText(lines.join(QLatin1Char('\n')));
    // notesLines compares the field with this text to tell whether the recalled notes are
    // unchanged.
    m_recalledText = m_c.userNotesMemo->toPlainText();
    m_recalledNotes = lines;
    while (m_recalledNotes.size() < MaxNotesLines)
        m_recalledNotes << QString();
}

void DetailsPage::setDate(const QString &date)
{
    setWholeText(m_c.dateEdit, date);
}

void DetailsPage::AccNumEditChange()
{
    emit accNumChanged(m_c.accNumEdit->text());
}

void DetailsPage::NameEditChange()
{
    emit nameChanged(m_c.nameEdit->text());
}

void DetailsPage::UserNotesMemoChange()
{
    // Putting the notes back changes them again.
    if (m_limitingNotes)
        return;
    // Setting m_limitingNotes here makes the setPlainText below return early when it fires
    // textChanged again.
    QScopedValueRollback<bool> guard(m_limitingNotes, true);
    QPlainTextEdit *memo = m_c.userNotesMemo;
    const QString text = memo->toPlainText();
    // Newlines are not counted: "ab\ncd" has length 4.
    const auto length = [](const QString &notes) { return int(notes.size() - notes.count(QLatin1Char('\n'))); };
    const int lines = countedLines(notesfield::displayedLines(memo, MaxNotesLines + 2));
    // "a\nb" and "a\nb\n" both count as 2 paragraphs, and empty text counts as 1.
    const int paragraphs = int(text.count(QLatin1Char('\n'))) + (text.endsWith(QLatin1Char('\n')) ? 0 : 1);

    // Notes the program puts there (a recalled record) are shown whole.
    // What the user types or pastes must fit, or it is refused whole: the
    // notes never lose what stands in them. Notes longer than the limits
    // (recalled ones) may be shortened, not lengthened.
    QString refusal;
    if (!m_settingNotes) {
        // The limit is the larger of detailslimits::Notes and the last accepted length, so
        // recalled notes over the limit can shrink but never grow.
        if (length(text) > std::max(detailslimits::Notes, length(m_lastNotes)))
            refusal = tr("%1: at most %2 characters.").arg(caption(Field::Notes)).arg(detailslimits::Notes);
        else if (paragraphs > std::max(MaxNotesLines, m_lastNotesParagraphs)
                 || (lines > MaxNotesLines
                     && (length(text) > length(m_lastNotes) || paragraphs > m_lastNotesParagraphs)))
            refusal = tr("%1: at most %2 lines.").arg(caption(Field::Notes)).arg(MaxNotesLines);
    }
    if (!refusal.isEmpty()) {
        // The caret moves back by the number of characters added. A 10-character paste that ends
        // at position 50 puts it at 40, where the paste began; the clamp keeps it inside the
        // restored text.
        const int caret = int(memo->textCursor().position()) - int(text.size() - m_lastNotes.size());
        memo->setPlainText(m_lastNotes);
        QTextCursor cursor = memo->textCursor();
        cursor.setPosition(std::clamp(caret, 0, int(m_lastNotes.size())));
        memo->setTextCursor(cursor);
        showLimit(memo, refusal + tr(" What was typed or pasted was not entered."));
        return;
    }
    // The accepted text becomes the baseline for the next check and for any rollback.
    m_lastNotes = text;
    m_lastNotesParagraphs = paragraphs;
    // Only recalled notes can be longer than the field: then a scroll bar
    // shows the rest. (Four lines need none, and a scroll bar coming and
    // going would change the width the notes wrap at.)
    memo->setVerticalScrollBarPolicy(lines > MaxNotesLines ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void DetailsPage::setAccNumLength(int length)
{
    // The limit changes only when the validator is a LimitValidator, and the current text length
    // is passed along. The const_cast is needed because validator() returns a const pointer.
    if (auto *limiter = const_cast<LimitValidator *>(dynamic_cast<const LimitValidator *>(m_c.accNumEdit->validator())))
        limiter->setLimit(length, int(m_c.accNumEdit->text().size()));
}

int DetailsPage::accNumLength() const
{
    const auto *limiter = dynamic_cast<const LimitValidator *>(m_c.accNumEdit->validator());
    // Without a LimitValidator, the default accession number length is reported.
    return limiter ? limiter->limit() : detailslimits::AccNum;
}

QString DetailsPage::accNumRefusal() const
{
    // An empty string means the number was not cut.
    if (!m_accNumCut)
        return QString();
    return tr("%1: more was typed, scanned or pasted than its %2 characters, and what did not fit was "
              "not entered; the field holds \"%3\", which may not be the whole number. Correct it "
              "(any change to the field removes its mark), then try again.")
        .arg(caption(Field::AccNum))
        .arg(accNumLength())
        .arg(m_c.accNumEdit->text());
}

void DetailsPage::markAccNumCut(bool cut)
{
    // Nothing is repainted when the mark stays as it is.
    if (cut == m_accNumCut)
        return;
    m_accNumCut = cut;
    QLineEdit *edit = m_c.accNumEdit;
    if (cut) {
        // Dark text on a light red, readable under any palette.
        QPalette marked = edit->palette();
        marked.setColor(QPalette::Base, QColor(0xff, 0xc8, 0xc8));
        marked.setColor(QPalette::Text, Qt::black);
        edit->setPalette(marked);
        edit->setToolTip(tr("Cut at %1 characters: correct the number.").arg(accNumLength()));
        edit->setAccessibleDescription(edit->toolTip());
    } else {
        edit->setPalette(QPalette()); // the window's own again
        edit->setToolTip(QString());
        edit->setAccessibleDescription(QString());
    }
}

void DetailsPage::ClearButtonClick()
{
    // clear() does not emit textEdited, so the mark is removed here first. The date is not
    // cleared, as the button's tool tip says.
    markAccNumCut(false);
    m_c.accNumEdit->clear();
    m_c.nameEdit->clear();
    // Setting no entry comes before clearing the text, so that no list entry fills the field
    // again.
    m_spec.combo->setCurrentIndex(-1);
    m_spec.combo->clearEditText();
    m_source.combo->setCurrentIndex(-1);
    m_source.combo->clearEditText();
    m_c.userNotesMemo->clear();
    m_c.accNumEdit->setFocus(Qt::OtherFocusReason);
}

void DetailsPage::popup(PickList *pick)
{
    // Called as the menu is about to show. The enabled state of each item is decided from the
    // combo's text at that moment.
    pick->combo->setFocus(Qt::OtherFocusReason);
    const QString text = pick->combo->currentText();
    const bool found = pick->list.indexOf(text) >= 0;
    // Insert needs text that is not empty and not already in the list; Delete needs text that is
    // in the list.
    pick->insertItem->setEnabled(!text.isEmpty() && !found);
    pick->deleteItem->setEnabled(found);
}

void DetailsPage::insertItem(PickList *pick)
{
    // Reached only through the menu, but a duplicate must not come in.
    const QString text = pick->combo->currentText();
    if (text.isEmpty() || pick->list.indexOf(text) >= 0)
        return;
    // insert returns the word list's position for the text, and the combo gets the item at the
    // same index so both stay in the same order.
    const int index = pick->list.insert(text);
    pick->combo->insertItem(index, text);
    pick->combo->setCurrentIndex(-1);
    setComboText(pick, text);
}

void DetailsPage::deleteItem(PickList *pick)
{
    const QString text = pick->combo->currentText();
    const int index = pick->list.indexOf(text);
    if (index < 0)
        return;
    pick->list.removeAt(index);
    // Nothing chosen first, so that removing the chosen entry does not
    // bring another entry into the field.
    pick->combo->setCurrentIndex(-1);
    pick->combo->removeItem(index);
    // The deleted text stays in the field; only the list entry is gone.
    setComboText(pick, text);
}

// These menu and action slots each pass their own pick list to the shared popup, insertItem and
// deleteItem.
void DetailsPage::SpecPopupMenuPopup()
{
    popup(&m_spec);
}

void DetailsPage::SourcePopupMenuPopup()
{
    popup(&m_source);
}

void DetailsPage::InsertSpecItemClick()
{
    insertItem(&m_spec);
}

void DetailsPage::InsertSourceItemClick()
{
    insertItem(&m_source);
}

void DetailsPage::DeleteSpecItemClick()
{
    deleteItem(&m_spec);
}

void DetailsPage::DeleteSourceItemClick()
{
    deleteItem(&m_source);
}
