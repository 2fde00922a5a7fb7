#include "app/cvunit1.h"

#include "app/appidentity.h"
#include "app/cvsplash.h"
#include "app/htmlhelp.h"

#include "engine/archive/identificationentry.h"
#include "engine/details/dateformat.h"
#include "engine/report/reportinput.h"
#include "engine/results/identificationrecord.h"
#include "engine/results/sortkeys.h"
#include "ui/archive/archivecontroller.h"
#include "ui/lis/liscontroller.h"
#include "ui/details/detailspage.h"
#include "ui/elastic/elastfrm.h"
#include "ui/elastic/elasticform1.h"
#include "ui/identification/identificationpage.h"
#include "ui/results/cvsort.h"
#include "ui/results/resultscommands.h"
#include "ui/results/resultspage.h"
#include "ui/results/reviewgridmodel.h"
#include "ui/results/reviewgridview.h"
#include "ui/shared/busycursor.h"
#include "ui/shared/designfonts.h"
#include "ui/shared/designwidgets.h"
#include "ui/shared/panelnotice.h"
#include "ui/shared/userdialogs.h"

#include <QAction>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>

TForm1::TForm1(const QString &workDir, QWidget *parent)
    : QMainWindow(parent), m_workDir(workDir.isEmpty() ? QDir::currentPath() : workDir)
{
    setObjectName(QStringLiteral("Form1"));
    // "[*]" marks unsaved changes of the results file.
    setWindowTitle(QStringLiteral("Corvale 2009[*]"));
    setFont(pixelFont(QStringLiteral("System"), 13));

    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    // Only the bare client area shows the workspace colour: a background
    // role of its own, so that it follows a change of theme; the bars and
    // the notebook on it take the ordinary one again (a role is inherited).
    client->setAutoFillBackground(true);
    client->setBackgroundRole(QPalette::Dark);
    setCentralWidget(client);

    createMenus();
    createToolPanel(client);
    createNotebook(client);
    createStatusPanel(client);
    for (QWidget *strip : {static_cast<QWidget *>(m_toolPanel), static_cast<QWidget *>(m_notebook),
                           static_cast<QWidget *>(m_statusPanel)})
        strip->setBackgroundRole(QPalette::Window);

    resize(DesignClientWidth, DesignClientHeight + menuBar()->sizeHint().height());

    FormCreate();

    // Controls, grids and fonts keep their proportions to the window and
    // the screen; the controls are placed by it, not by layouts.
    m_elasticForm = CreateElasticForm1(this);
    // A rescaling gives the identification grid's columns their scaled
    // design widths; they are fitted to their texts again.
    connect(m_elasticForm, &TElasticForm::OnAfterResize, m_identification, &IdentificationPage::fitOrganismColumns);
}

TForm1::~TForm1()
{
    // One deadline for both: the LIS's sending goes on while the archive's
    // delivery is waited for.
    const QDeadlineTimer closing(ClosingMilliseconds);
    if (m_lis)
        m_lis->startClosing();
    if (m_archive)
        m_archive->deliverBeforeClosing(closing);
    if (m_lis)
        m_lis->finish(closing);
    // The pick lists go back to their files when the window goes.
    if (m_details)
        m_details->saveWordLists(m_workDir);
    // The views read the session's texts while they go; they must go first.
    delete takeCentralWidget();
}

void TForm1::createNotebook(QWidget *client)
{
    m_notebook = new QTabWidget(client);
    m_notebook->setObjectName(QStringLiteral("TabbedNotebook1"));
    m_notebook->setGeometry(0, 30, DesignClientWidth, DesignClientHeight - 30 - 19);
    m_notebook->tabBar()->setFont(pixelFont(QStringLiteral("MS Sans Serif"), 11));
    m_notebook->setAutoFillBackground(true);

    // Created in their tab order, which is the keyboard focus order too.
    m_identification = new IdentificationPage(m_session);
    m_details = new DetailsPage;
    m_resultsPage = new ResultsPage;
    const QFont pageFont = pixelFont(QStringLiteral("System"), 13, true);
    const std::pair<QWidget *, const char *> pages[] = {
        {m_identification, QT_TR_NOOP("Organism Identification")},
        {m_details, QT_TR_NOOP("Patient/Specimen Details")},
        {m_resultsPage, QT_TR_NOOP("Results File")},
    };
    for (const auto &[page, caption] : pages) {
        page->setFont(pageFont);
        m_notebook->addTab(page, tr(caption));
    }

    // The tool bar shows whose details are on the details page.
    connect(m_details, &DetailsPage::accNumChanged, m_accDisplayLabel, &QLabel::setText);
    connect(m_details, &DetailsPage::nameChanged, m_nameDisplayLabel, &QLabel::setText);

    createResultsCommands();
}

void TForm1::createResultsCommands()
{
    ResultsCommands::Hooks hooks;
    hooks.recordFields = [this] { return recordFields(); };
    hooks.fieldCaption = [this](int field) { return m_details->fieldCaption(field); };
    hooks.refuseDetails = [this] { return refuseCutAccNum(); };
    hooks.accNumLength = [this] { return m_details->accNumLength(); };
    hooks.whyNoOrganism = [this] { return m_session.whyNoPreferredOrganism(); };
    hooks.showPage = [this](Page page) { showPage(page); };
    hooks.currentPage = [this] { return currentPage(); };
    hooks.done = [this](archive::Action action, const std::optional<ResultsRecord> &record,
                        const std::optional<ResultsRecord> &previous) {
        if (m_archive)
            m_archive->commandDone(action, record, previous);
    };
    m_resultsCommands = new ResultsCommands(this, m_resultsPage->grid(), m_workDir, std::move(hooks));
    m_resultsPage->showDocument(&m_resultsCommands->document());

    const ResultsDocument *document = &m_resultsCommands->document();
    connect(document, &ResultsDocument::changedStateChanged, this, &QWidget::setWindowModified);
    connect(document, &ResultsDocument::resetDone, this, &TForm1::RecordCommands);
    connect(document, &ResultsDocument::inserted, this, &TForm1::RecordCommands);
    connect(document, &ResultsDocument::removed, this, &TForm1::RecordCommands);
    connect(m_resultsPage, &ResultsPage::highlightChanged, this, &TForm1::RecordCommands);
    connect(m_resultsCommands, &ResultsCommands::fileNameChanged, this, &TForm1::showResultsFileName);
    connect(m_resultsCommands, &ResultsCommands::notice, this,
            [this](const QString &text) { m_resultsFileNotice->showNotice(tr("Open elsewhere"), text); });

    connect(m_resultsPage, &ResultsPage::recordActivated, this, &TForm1::ReviewGridDblClick);
    connect(m_resultsPage, &ResultsPage::rowMoved, this, &TForm1::ReviewGridRowMoved);
    connect(m_resultsPage, &ResultsPage::recordMenuRequested, this, [this](int row, const QPoint &globalPos) {
        ReviewGridMouseUp(row);
        m_reviewPopupMenu->popup(globalPos);
    });
}

void TForm1::connectIdentification()
{
    IdentificationPage *page = m_identification;
    connect(page, &IdentificationPage::testKeyTyped, this, [this](QChar key) { TestsGridKeyPress(key, true); });
    connect(page, &IdentificationPage::testDoubleClicked, this, &TForm1::TestsGridDblClick);
    connect(page, &IdentificationPage::currentTestRowChanged, this,
            [this](int row) { m_session.setCurrentTestRow(row); });
    connect(page, &IdentificationPage::testMenuRequested, this, [this](int row, const QPoint &globalPos) {
        TestsGridMouseUp(row);
        m_testPopupMenu->popup(globalPos);
    });

    page->setOctalKeyFilter([this](QChar key, int caret) { return m_session.beginCodeEdit(key, caret); });
    connect(page, &IdentificationPage::octalCodeEdited, this, [this](const QString &text) {
        m_session.editCode(text);
        refreshIdentification();
    });

    connect(page, &IdentificationPage::organismActivated, this, &TForm1::IdTableGridDblClick);
    connect(page, &IdentificationPage::currentCellChanged, this,
            [this](int column, int row) { m_session.setCurrentCell(column, row); });
    connect(page, &IdentificationPage::organismMenuRequested, this,
            [this](int column, int row, const QPoint &globalPos) {
                if (IdTableGridMouseUp(column, row)) {
                    IdPopupMenuPopup();
                    m_idPopupMenu->popup(globalPos);
                }
            });
}

void TForm1::FormCreate()
{
    // 1. Shown maximized from start-up (the caller shows the window).
    setWindowState(windowState() | Qt::WindowMaximized);

    // 2. and 3. The configuration file: captions, System menu, SystemTable.
    const QString iniPath = QDir(m_workDir).filePath(QString::fromLatin1(ConfigFileName));
    const ProfileFile profile = ProfileFile::load(iniPath);
    m_config = readSystemConfig(profile);
    applyCaptions(m_config.captions);
    buildSystemMenu();
    if (!profile.exists()) {
        tellConfigurationMissing();
    } else {
        // What the file's format reads in its own way (a gap in the
        // numbering, a count that is no number) is for the check to tell.
        auto warn = [this](const QString &heading, const std::vector<ConfigProblem> &problems) {
            QStringList lines;
            for (const ConfigProblem &problem : problems)
                lines << problem.describe(QString::fromLatin1(ConfigFileName));
            if (!lines.isEmpty())
                UserDialogs::instance().warning(this, QString::fromLatin1(ProgramTitle),
                                                heading + QStringLiteral(":\n\n") + lines.join(QLatin1Char('\n')));
        };
        warn(tr("Some entries of the configuration file are left out"), m_config.leftOutEntries());
        warn(tr("Some settings of the configuration file are used otherwise than written"),
             m_config.changedSettings());
    }

    // The archive, before any command can leave an entry.
    startArchive();

    // 4. The View menu repeats the page captions.
    for (int i = 0; i < PageCount; ++i)
        m_viewActions[i]->setText(QStringLiteral("&") + m_notebook->tabText(i));
    nameInputs();
    connect(m_notebook, &QTabWidget::currentChanged, this, &TForm1::focusFirstField);

    // 5. and 6. The test grid and the identification grid.
    createPopupMenus();
    connectIdentification();

    // 7. and 8. The current results file in the review grid.
    LoadResults(QStringLiteral("crvle.cvr"));
    m_resultsCommands->tellAboutOtherJournals();

    // 9. The pick lists from their word-list files.
    m_details->loadWordLists(m_workDir);

    // 10. The date field shows today in the program's short date format.
    m_details->setDate(dateformat::formatShortDate(QDate::currentDate()));

    // 12. The start-up system (without a configuration file there is none to
    // choose, as its message said). Without one the status bar names none.
    if (profile.exists())
        chooseStartupSystem();
    if (m_currentSystem == 0) {
        m_sysIdPanel->clear();
        m_sysTitlePanel->clear();
    }
}

void TForm1::nameInputs()
{
    // The parts that hold the others, as a screen reader walks them.
    centralWidget()->setAccessibleName(tr("Main window"));
    menuBar()->setAccessibleName(tr("Menu bar"));
    m_toolPanel->setAccessibleName(tr("Tool bar"));
    m_statusPanel->setAccessibleName(tr("Status bar"));
    m_notebook->setAccessibleName(tr("Pages"));
    if (auto *stack = m_notebook->findChild<QStackedWidget *>(QString(), Qt::FindDirectChildrenOnly))
        stack->setAccessibleName(tr("Page"));
    for (int i = 0; i < PageCount; ++i)
        m_notebook->widget(i)->setAccessibleName(m_notebook->tabText(i).replace(QStringLiteral("&&"), QStringLiteral("&")));
    m_identification->nameInputs();
    m_details->nameInputs();
    m_resultsPage->nameInputs();
    for (QToolButton *button : m_speedButtons)
        nameInput(button, button->toolTip());
}

void TForm1::focusFirstField(int index)
{
    // The page shown takes the keys at once: the test grid, the first
    // details field, the records.
    QWidget *first = nullptr;
    switch (Page(index)) {
    case Page::Identification:
        first = m_identification->firstField();
        break;
    case Page::Details:
        first = m_details->firstField();
        break;
    case Page::Results:
        first = m_resultsPage->firstField();
        break;
    }
    if (first)
        first->setFocus(Qt::OtherFocusReason);
}

void TForm1::applyCaptions(const Captions &captions)
{
    // The caption's own "&" is text; the View menu adds its access key.
    m_notebook->setTabText(int(Page::Details), shownAsWritten(captions.specDetailsTitle));
    m_details->setCaptions(captions);
    m_details->setAccNumLength(m_config.accNumLength);
}

void TForm1::tellConfigurationMissing()
{
    showError(configurationMissingText(m_workDir));
}

void TForm1::chooseStartupSystem()
{
    QString why;
    if (const int tag = m_config.startupSystem(&why))
        SystemMenu(tag); // activated exactly as a click would
    else
        showError(why);
}

void TForm1::SystemMenu(int tag)
{
    // A click checks the item it was on, whether or not the system loads.
    const auto marked = qScopeGuard([this] { markCurrentSystem(); });
    const SystemRow *system = m_config.system(tag);
    if (!system)
        return;
    SystemDataLoad load;
    {
        BusyCursor busy;
        load = loadSystemData(m_workDir, *system);
    }
    if (!load.ok()) {
        // The new system's files are all read before anything changes, so a
        // failed load leaves the previous system current and usable.
        QString text = load.error().message();
        text += m_currentSystem > 0
                    ? tr("\n\nSystem %1 was not loaded; system %2 stays in use.")
                          .arg(system->id, currentSystemRow()->id)
                    : tr("\n\nSystem %1 was not loaded; no system is in use.").arg(system->id);
        showError(text);
        return;
    }

    m_currentSystem = tag;
    m_sysTitlePanel->setText(system->title);
    m_sysIdPanel->setText(system->id);
    m_identification->showSystemTitle(system->title);
    const std::vector<DataProblem> warnings = load.warnings();
    // Resets the results, sets the octal code field up and computes the
    // first identification of the new system.
    m_session.setSystem(*system, std::move(load.data));
    if (m_archive)
        m_archive->systemChanged(system->id);
    m_identification->systemChanged();
    refreshIdentification();
    showPage(Page::Identification);

    if (!warnings.empty()) {
        QStringList lines;
        for (const DataProblem &problem : warnings)
            lines << problem.describe();
        UserDialogs::instance().warning(
            this, QString::fromLatin1(ProgramTitle),
            tr("The data files of system %1 have faults; identifications may be "
               "affected. Have the data set checked.\n\n")
                    .arg(system->id)
                + lines.join(QLatin1Char('\n')));
    }
}

void TForm1::SystemMenuClick(int tag)
{
    SystemMenu(tag);
    // Once the menu has closed and put the keys back where they were,
    // which may be a page no longer shown.
    if (m_currentSystem == tag)
        QTimer::singleShot(0, m_identification, &IdentificationPage::takeEntryFocus);
}

void TForm1::refreshIdentification()
{
    m_identification->refresh();
}

void TForm1::TestsGridKeyPress(QChar key, bool fromGrid)
{
    // Typed in the grid, the next test becomes current; from the menu the
    // test stays.
    TestEntry::Outcome outcome;
    if (fromGrid)
        outcome = m_session.typeResultKey(key);
    else if (const std::optional<TestResult> result = TestEntry::resultForKey(key))
        outcome = m_session.setResult(m_session.entry().currentRow(), *result);
    showEntryOutcome(outcome);
}

void TForm1::TestsGridDblClick()
{
    m_session.toggleResult(m_session.entry().currentRow());
    refreshIdentification();
}

void TForm1::TestsGridMouseUp(int row)
{
    m_session.setCurrentTestRow(row);
    m_identification->showCurrentTestRow(m_session.entry().currentRow());
}

void TForm1::PositiveResultClick()
{
    showEntryOutcome(m_session.setResult(m_session.entry().currentRow(), TestResult::Positive));
}

void TForm1::NegativeResultClick()
{
    showEntryOutcome(m_session.setResult(m_session.entry().currentRow(), TestResult::Negative));
}

void TForm1::IndeterminateResultClick()
{
    showEntryOutcome(m_session.setResult(m_session.entry().currentRow(), TestResult::Indeterminate));
}

void TForm1::showEntryOutcome(const TestEntry::Outcome &outcome)
{
    if (outcome.refused) {
        UserDialogs::instance().beep();
        UserDialogs::instance().warning(this, tr("Warning"), outcome.warning);
    }
    refreshIdentification();
}

void TForm1::IdTableGridDblClick()
{
    const IdSession::Cell cell = m_session.currentCell();
    m_session.changeChoiceAt(cell.column, cell.row);
    refreshIdentification();
}

bool TForm1::IdTableGridMouseUp(int column, int row)
{
    const bool offered = m_session.selectOrganismCell(column, row);
    if (offered) {
        const IdSession::Cell cell = m_session.currentCell();
        m_identification->showCurrentCell(cell.column, cell.row);
    }
    return offered;
}

void TForm1::IdPopupMenuPopup()
{
    const IdSession::OrganismActions actions = m_session.organismActions();
    m_preferredOrg->setText(actions.preferredCaption);
    m_preferredOrg->setEnabled(actions.canPrefer);
    m_extraTestsOrg->setText(actions.inclusionCaption);
}

void TForm1::PreferredOrgClick()
{
    m_session.choosePreferred(m_session.currentCell().column);
    refreshIdentification();
}

void TForm1::ExtraTestsOrgClick()
{
    m_session.toggleIncluded(m_session.currentCell().column);
    refreshIdentification();
}

void TForm1::createSortForm()
{
    if (m_sortForm)
        return;
    QStringList headings;
    const QStringList all = shownReviewGridHeadings();
    for (int choice = 0; choice < SortChoiceCount; ++choice)
        headings << all.value(sortChoiceColumn(choice));
    m_sortForm = new TSortForm(headings, this);
    m_sortForm->setObjectName(QStringLiteral("SortForm"));
    m_sortForm->setSorter([this](int gridColumn, bool isDateColumn, bool descending) {
        const int selected = selectedRecordRow();
        sortResults(m_resultsCommands->document(), gridColumn, isDateColumn, descending, QDate::currentDate(),
                    dateformat::localeDateSeparator(), QLocale());
        reviewGrid()->selectRow(selected);
    });
}

void TForm1::showPage(Page page)
{
    m_notebook->setCurrentIndex(int(page));
}

Page TForm1::currentPage() const
{
    return Page(m_notebook->currentIndex());
}

ReviewGridView *TForm1::reviewGrid() const
{
    return m_resultsPage->grid();
}

const ResultsDocument &TForm1::results() const
{
    return m_resultsCommands->document();
}

bool TForm1::ResultsChanged() const
{
    return results().hasUnsavedChanges();
}

QString TForm1::ResultsFileName() const
{
    return m_resultsCommands->fileName();
}

int TForm1::selectedRecordRow() const
{
    return reviewGrid()->selectedRow();
}

void TForm1::RecordCommands()
{
    const bool anyRecord = results().count() > 0;
    const bool highlighted = anyRecord && selectedRecordRow() >= 0;
    for (const RecordItems *items : {&m_insert, &m_replace, &m_delete, &m_sort, &m_recall}) {
        const bool enabled = items == &m_sort ? anyRecord : highlighted;
        items->edit->setEnabled(enabled);
        items->review->setEnabled(enabled);
    }
}

void TForm1::LoadResults(const QString &fileName)
{
    m_resultsCommands->load(fileName);
}

bool TForm1::ConfirmSaveChanges()
{
    return m_resultsCommands->askToSaveChanges();
}

void TForm1::showResultsFileName(const QString &name)
{
    // Only A to Z are lowered, as the file name is shown everywhere. A
    // notice gives way to a new name at once.
    m_resultsFileNotice->showOwnText(lowerAsciiLetters(name));
}

void TForm1::New1Click()
{
    m_resultsCommands->newFile();
}

void TForm1::Open1Click()
{
    m_resultsCommands->open();
}

bool TForm1::Save1Click()
{
    return m_resultsCommands->save();
}

void TForm1::SaveAs1Click()
{
    m_resultsCommands->saveAs();
}

void TForm1::Export1Click()
{
    m_resultsCommands->exportRecords();
}

void TForm1::closeEvent(QCloseEvent *event)
{
    if (ConfirmSaveChanges() && (!m_archive || m_archive->mayClose()))
        event->accept();
    else
        event->ignore();
}

QStringList TForm1::recordFields() const
{
    return identificationRecordFields(m_session.identification(), m_details->details());
}

void TForm1::Append1Click()
{
    m_resultsCommands->append();
}

void TForm1::Insert1Click()
{
    m_resultsCommands->insert();
}

void TForm1::Replace1Click()
{
    m_resultsCommands->replace();
}

void TForm1::Delete1Click()
{
    m_resultsCommands->remove();
}

void TForm1::Sort1Click()
{
    createSortForm();
    m_resultsCommands->sort(m_sortForm);
}

void TForm1::Recall1Click()
{
    const int row = selectedRecordRow();
    if (row < 0)
        return;
    const ResultsRecord record = results().record(row);

    // 1. The details.
    m_details->setFromRecord(record);

    // 2. The record's system, when it is another one and is configured.
    const QString sysId = record.field(SysIdField);
    if (sysId != m_session.identification().systemId) {
        const int tag = m_config.findSystem(sysId);
        if (tag > 0)
            SystemMenu(tag);
    }

    // 3. The code, through the field's own change handling.
    if (m_session.hasSystem()) {
        m_session.writeOctalCode(record.field(OctIndexField));
        // 4. The recorded organism is the preferred one again.
        m_session.markPreferred(record.field(PreferredOrganismIdField));
        refreshIdentification();
    }

    // 5. The identification on show.
    showPage(Page::Identification);
}

void TForm1::startArchive()
{
    ArchiveController::Window window;
    window.widget = this;
    window.workDir = m_workDir;
    window.config = &m_config;
    window.session = &m_session;
    window.results = &results();
    window.notice = m_resultsFileNotice;
    window.recordFields = [this] { return recordFields(); };
    window.reportInput = [this] { return reportInput(); };
    window.currentSystem = [this] { return m_currentSystem; };
    window.chooseSystem = [this](int tag) { SystemMenu(tag); };
    window.showRecalled = [this](const archive::RecallData &data) {
        refreshIdentification();
        m_details->setFromRecord(data.date, data.accNum, data.name, data.specimen, data.source, data.notesLines);
        showPage(Page::Identification);
    };
    window.printer = [this] { return printer(); };
    m_archive = new ArchiveController(std::move(window), this);
    m_archive->start();
    m_lis = new LisController(this, m_workDir, m_resultsFileNotice);
    connect(m_archive, &ArchiveController::entryMade, m_lis, &LisController::entryMade);
}

void TForm1::FindinArchive1Click()
{
    m_archive->find();
}

void TForm1::ReviewGridDblClick()
{
    if (m_recall.edit->isEnabled())
        m_recall.edit->trigger();
}

void TForm1::ReviewGridMouseUp(int row)
{
    if (row >= 0)
        reviewGrid()->selectRow(row);
}

void TForm1::ReviewGridRowMoved(int from, int to)
{
    m_resultsCommands->rowMoved(from, to);
}

QPrinter *TForm1::printer()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return m_printer.get();
}

report::Input TForm1::reportInput() const
{
    return report::reportInput(m_session, QString::fromLatin1(ProgramTitle), m_details->details());
}

bool TForm1::refuseCutAccNum()
{
    const QString why = m_details->accNumRefusal();
    if (why.isEmpty())
        return false;
    UserDialogs::instance().beep();
    showPage(Page::Details);
    m_details->controls().accNumEdit->setFocus(Qt::OtherFocusReason);
    UserDialogs::instance().warning(this, QString::fromLatin1(ProgramTitle), why);
    return true;
}

void TForm1::Print1Click()
{
    if (refuseCutAccNum())
        return;
    m_archive->printShown();
}

void TForm1::PrintSetup1Click()
{
    UserDialogs::instance().setUpPrinter(this, printer());
}

void TForm1::showError(const QString &text)
{
    UserDialogs::instance().error(this, QString::fromLatin1(ProgramTitle), text);
}

void TForm1::Exit1Click()
{
    close();
}

void TForm1::OrganismID1Click()
{
    showPage(Page::Identification);
}

void TForm1::PatientSpecimenData1Click()
{
    showPage(Page::Details);
}

void TForm1::ReviewData1Click()
{
    showPage(Page::Results);
}

void TForm1::Contents1Click()
{
    HtmlHelp(this, QStringLiteral("CRVLEH.CHM"), HH_DISPLAY_TOC, QStringLiteral("hs10"));
}

void TForm1::SearchforHelpOn1Click()
{
    HtmlHelp(this, QStringLiteral("CRVLEH.CHM"), HH_DISPLAY_INDEX, QString());
}

void TForm1::HowtoUseHelp1Click()
{
    WinHelp(this, QStringLiteral("WINDOWS.HLP"), HELP_HELPONHELP, 0);
}

void TForm1::About1Click()
{
    ShowAbout(this);
}
