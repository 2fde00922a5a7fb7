/*
 * Builds the Find in Archive dialog and runs its searches: query fields, a results table backed by
 * ArchiveEntryModel, a message label and the Recall, Print and Close buttons. search() turns the
 * fields into an archive::Query and hands it to an ArchiveSearch, which is created on the first
 * search with the settings and beforeSearch function current then. The search's found() signal
 * brings control back to showFound(), which cuts the entries to ShownLimit, counts those that do
 * not verify, fills the model and writes the message. setArchive() deletes the search object, so
 * the next search builds a new one with the new settings. Recall and Print only emit the selected
 * entry.
 */
#include "ui/archive/findarchiveform.h"

#include "ui/archive/archiveentrymodel.h"
#include "ui/archive/archivesearch.h"
#include "ui/shared/screenfit.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

FindArchiveForm::FindArchiveForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FindArchiveForm"));
    setWindowTitle(tr("Find in Archive"));

    // Creates a line edit owned by the dialog and gives it the object name passed as a Latin-1
    // string.
    auto lineEdit = [this](const char *name) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        return edit;
    };
    m_accession = lineEdit("AccessionEdit");
    m_name = lineEdit("NameEdit");
    m_organism = lineEdit("OrganismEdit");
    m_system = lineEdit("SystemEdit");
    m_name->setToolTip(tr("The beginning of the name, in any case"));
    m_organism->setToolTip(tr("The beginning of the organism's name, in any case"));

    // A day bound is used only when ticked: most searches have none.
    auto dayBound = [this](const char *checkName, const char *caption, const char *editName, QCheckBox **check,
                           QDateEdit **edit) {
        *check = new QCheckBox(tr(caption), this);
        (*check)->setObjectName(QString::fromLatin1(checkName));
        *edit = new QDateEdit(QDate::currentDate(), this);
        (*edit)->setObjectName(QString::fromLatin1(editName));
        (*edit)->setCalendarPopup(true);
        (*edit)->setEnabled(false);
        // Ticking the box enables its date edit. An unticked bound is never read, because search()
        // only looks at the date when the box is checked.
        connect(*check, &QCheckBox::toggled, *edit, &QWidget::setEnabled);
    };
    // QT_TR_NOOP only marks the caption for translation; the lambda translates it at run time with
    // tr(caption).
    dayBound("FromCheck", QT_TR_NOOP("&From"), "FromEdit", &m_fromCheck, &m_from);
    dayBound("ToCheck", QT_TR_NOOP("&To"), "ToEdit", &m_toCheck, &m_to);

    auto *days = new QHBoxLayout;
    days->addWidget(m_fromCheck);
    days->addWidget(m_from);
    days->addSpacing(12);
    days->addWidget(m_toCheck);
    days->addWidget(m_to);
    days->addStretch();

    auto *form = new QFormLayout;
    form->addRow(tr("&Acc. Number:"), m_accession);
    form->addRow(tr("&Name:"), m_name);
    form->addRow(tr("Days:"), days);
    form->addRow(tr("&Organism:"), m_organism);
    form->addRow(tr("S&ystem:"), m_system);

    m_searchButton = new QPushButton(tr("&Search"), this);
    m_searchButton->setObjectName(QStringLiteral("SearchButton"));
    // As the default button it takes Enter from any field. The other buttons turn autoDefault off
    // so that they never take Enter over.
    m_searchButton->setDefault(true);
    connect(m_searchButton, &QPushButton::clicked, this, &FindArchiveForm::search);
    auto *top = new QHBoxLayout;
    top->addLayout(form, 1);
    top->addWidget(m_searchButton, 0, Qt::AlignBottom);

    m_model = new ArchiveEntryModel(this);
    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("EntriesView"));
    m_view->setModel(m_model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->verticalHeader()->hide();
    m_view->horizontalHeader()->setStretchLastSection(true);
    // A model reset drops the selection, so Recall and Print are checked again then as well as on
    // every selection change.
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &FindArchiveForm::enableEntryButtons);
    connect(m_model, &QAbstractItemModel::modelReset, this, &FindArchiveForm::enableEntryButtons);
    // A double click selects the row and recalls it, just as the Recall button does.
    connect(m_view, &QTableView::doubleClicked, this, &FindArchiveForm::recallHighlighted);

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("MessageLabel"));
    m_message->setWordWrap(true);
    // The text can be selected with the mouse, so an error message can be copied.
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto button = [this](const char *name, const char *caption) {
        auto *b = new QPushButton(tr(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    m_recallButton = button("RecallButton", QT_TR_NOOP("&Recall"));
    m_recallButton->setToolTip(tr("Show the entry's identification and details in the window"));
    m_printButton = button("PrintButton", QT_TR_NOOP("&Print..."));
    m_printButton->setToolTip(tr("Print the entry's report as it was printed then"));
    m_closeButton = button("CloseButton", QT_TR_NOOP("Close"));
    connect(m_recallButton, &QPushButton::clicked, this, &FindArchiveForm::recallHighlighted);
    connect(m_printButton, &QPushButton::clicked, this, &FindArchiveForm::printHighlighted);
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_recallButton);
    buttons->addWidget(m_printButton);
    buttons->addWidget(m_closeButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_message);
    layout->addLayout(buttons);

    // No row is selected yet, so this starts with Recall and Print disabled.
    enableEntryButtons();
    resize(720, 460);
}

FindArchiveForm::~FindArchiveForm() = default;

void FindArchiveForm::showEvent(QShowEvent *event)
{
    // The base class handles the event first; the fitting then runs on every show, not only the
    // first one.
    QDialog::showEvent(event);
    // Search and Close stay on the screen at any scale factor.
    fitToScreen(this);
}

void FindArchiveForm::setArchive(const archive::SettingsRead &settings)
{
    m_settings = settings;
    // ArchiveSearch keeps the settings it was built with, so it is deleted here and rebuilt by the
    // next search(). Deleting it drops any search still running, so that search's found() never
    // reaches showFound. Its destructor may wait up to ArchiveSearch::StopMilliseconds.
    delete m_search;
    m_search = nullptr;
    // The title names the archive only when the settings can be used.
    setWindowTitle(m_settings.ok() ? tr("Find in Archive - %1").arg(m_settings.settings.describe())
                                   : tr("Find in Archive"));
}

int FindArchiveForm::selectedRow() const
{
    const QModelIndexList rows = m_view->selectionModel()->selectedRows();
    // Single selection gives at most one selected row; with none selected the answer is -1.
    return rows.isEmpty() ? -1 : rows.constFirst().row();
}

void FindArchiveForm::selectRow(int row)
{
    // Any row outside the model, such as the -1 that showFound passes for an empty list, clears
    // the selection. The buttons are then disabled.
    if (row < 0 || row >= m_model->count())
        m_view->clearSelection();
    else
        m_view->selectRow(row);
}

void FindArchiveForm::enableEntryButtons()
{
    const bool chosen = selectedRow() >= 0;
    m_recallButton->setEnabled(chosen);
    m_printButton->setEnabled(chosen);
}

void FindArchiveForm::showMessage(const QString &text, bool problem)
{
    // A problem is shown in dark red; an empty style sheet brings back the default colour.
    m_message->setStyleSheet(problem ? QStringLiteral("color: #b00000;") : QString());
    m_message->setText(text);
}

bool FindArchiveForm::searching() const
{
    // False before the first search and after setArchive, because there is no search object then.
    return m_search && m_search->busy();
}

void FindArchiveForm::search()
{
    if (!m_settings.ok()) {
        m_model->clear();
        // The list is cleared and the reason is shown. A generic text is used when reading the
        // settings gave no error message.
        showMessage(m_settings.error.isEmpty() ? tr("No archive is set up.") : m_settings.error, true);
        return;
    }
    archive::Query query;
    query.accession = m_accession->text().trimmed();
    query.name = m_name->text().trimmed();
    query.organism = m_organism->text().trimmed();
    query.systemId = m_system->text().trimmed();
    if (m_fromCheck->isChecked())
        query.from = m_from->date();
    if (m_toCheck->isChecked())
        query.to = m_to->date();
    // For example, From 10 March and To 1 March is refused before the archive is asked. The list
    // and any search already running stay as they were.
    if (query.from && query.to && *query.from > *query.to) {
        showMessage(tr("The day From (%1) is after the day To (%2): no entry can match. Correct "
                       "one of them.")
                        .arg(QLocale().toString(*query.from, QLocale::ShortFormat),
                             QLocale().toString(*query.to, QLocale::ShortFormat)),
                    true);
        return;
    }
    query.newestFirst = true;
    // One more than is shown tells whether more matched.
    query.limit = ShownLimit + 1;

    if (!m_search) {
        // Built on the first search with the settings and beforeSearch as they are at that moment;
        // the found() connection lasts as long as the object.
        m_search = new ArchiveSearch(m_settings.settings, m_beforeSearch, this);
        connect(m_search, &ArchiveSearch::found, this, &FindArchiveForm::showFound);
    }
    // The ticket is not kept: ArchiveSearch reports only the newest search, and showFound reads
    // only its outcome.
    m_search->start(query);
    // What was listed stays until the archive answers: the user may still
    // recall from it.
    showMessage(tr("Searching the archive..."), false);
}

void FindArchiveForm::showFound()
{
    // A copy, because the entries are moved into the model below and outcome() gives a const
    // reference.
    ArchiveSearch::Outcome outcome = m_search->outcome();
    if (!outcome.searched) {
        // What was listed before stays: the user may still recall from it.
        showMessage(tr("The archive could not be searched: %1").arg(outcome.error), true);
        return;
    }
    std::vector<archive::Entry> &found = outcome.entries;
    // With 501 entries, more is true and the list is cut to 500. Because the query asked for
    // newest first, the entries that remain are the newest ones.
    const bool more = int(found.size()) > ShownLimit;
    if (more)
        found.resize(size_t(ShownLimit));
    const int shown = int(found.size());
    int unverified = 0;
    for (const archive::Entry &entry : found)
        unverified += entry.verifies() ? 0 : 1;
    m_model->setEntries(std::move(found));
    // With no rows the column widths are left as they were.
    if (shown > 0)
        m_view->resizeColumnsToContents();
    QString text;
    if (more)
        text = tr("More than %1 entries match; the newest %1 are listed. Narrow the search to see the "
                  "others.")
                   .arg(ShownLimit);
    else if (shown == 0)
        text = tr("No entry matches.");
    else
        text = shown == 1 ? tr("1 entry matches.") : tr("%n entries match.", nullptr, shown);
    if (unverified == 1) {
        text += tr(" One of them does not verify (in red): the archive was changed there, and it cannot "
                   "be recalled or printed. \"corvale-tool archive verify\" names what is wrong.");
    } else if (unverified > 1) {
        text += tr(" %1 of them do not verify (in red): the archive was changed there, and they cannot be "
                   "recalled or printed. \"corvale-tool archive verify\" names what is wrong.")
                    .arg(unverified);
    }
    // The message is shown in red whenever a listed entry does not verify, even though the search
    // itself succeeded.
    showMessage(text, unverified > 0);
    // The first row, which is the newest entry, is selected so that Recall and Print can be used
    // at once.
    selectRow(shown > 0 ? 0 : -1);
}

void FindArchiveForm::recallHighlighted()
{
    const int row = selectedRow();
    // With nothing selected nothing is emitted. Otherwise the model's entry for the selected row
    // is handed on.
    if (row >= 0)
        emit recallRequested(m_model->entry(row));
}

void FindArchiveForm::printHighlighted()
{
    const int row = selectedRow();
    if (row >= 0)
        emit printRequested(m_model->entry(row));
}
