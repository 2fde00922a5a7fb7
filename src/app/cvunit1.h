#pragma once

#include "engine/config/systemconfig.h"
#include "engine/identification/idsession.h"
#include "engine/report/reportlayout.h"
#include "engine/results/resultsdocument.h"
#include "ui/shared/notebookpage.h"
#include "ui/shared/userdialogs.h"

#include <QMainWindow>

#include <memory>

class QAction;
class QActionGroup;
class QFrame;
class QLabel;
class QMenu;
class QTabWidget;
class QToolButton;
class ArchiveController;
class DetailsPage;
class LisController;
class IdentificationPage;
class PanelNotice;
class QPrinter;
class ResultsCommands;
class ResultsPage;
class ReviewGridView;
class TElasticForm;
class TSortForm;

// The main window. It owns the state of the whole run: the configuration
// and SystemTable, the current system's tables, the test entry, the
// identification table and the details. The engine objects hold the texts;
// the pages show them and forward the user's actions to the window's
// handlers; the window holds the menus, the tool bar and the status bar.
class TForm1 : public QMainWindow
{
    Q_OBJECT
public:
    // Design size of the client area (below the menu bar).
    static constexpr int DesignClientWidth = 636;
    static constexpr int DesignClientHeight = 439;
    // Closing waits at most this long, whatever the archive and the LIS do.
    static constexpr int ClosingMilliseconds = 5000;

    // Creates the window and runs its creation steps. Files are read from
    // and written to `workDir` (the working directory when empty).
    explicit TForm1(const QString &workDir = QString(), QWidget *parent = nullptr);
    ~TForm1() override;

    // The state, for the commands of later steps and for tests.
    const SystemConfig &config() const { return m_config; }
    int currentSystem() const { return m_currentSystem; }
    const SystemRow *currentSystemRow() const { return m_config.system(m_currentSystem); }
    const SystemData &systemData() const { return m_session.data(); }
    const TestEntry &testEntry() const { return m_session.entry(); }
    const IdTable &idTable() const { return m_session.table(); }
    const IdSession &session() const { return m_session; }
    QString workDir() const { return m_workDir; }

    // Chooses the system of SystemTable row `tag` and loads its data files.
    void SystemMenu(int tag);
    // The System menu's item of row `tag`: SystemMenu, then the keys go
    // back to the entry of results.
    void SystemMenuClick(int tag);

    QMenu *systemMenu() const { return m_systemMenu; }
    QAction *actionForSystem(int tag) const;

    // Test entry (the test grid, its pop-up menu and the octal code field).
    // `fromGrid` is false when a pop-up menu item sends the key.
    void TestsGridKeyPress(QChar key, bool fromGrid);
    void TestsGridDblClick();
    void TestsGridMouseUp(int row);
    void PositiveResultClick();
    void NegativeResultClick();
    void IndeterminateResultClick();

    // The identification grid and its menu.
    void IdTableGridDblClick();
    // Right button over a table cell (-1, -1 outside): true when the menu opens.
    bool IdTableGridMouseUp(int column, int row);
    void IdPopupMenuPopup();
    void PreferredOrgClick();
    void ExtraTestsOrgClick();

    QMenu *idPopupMenu() const { return m_idPopupMenu; }
    QMenu *testPopupMenu() const { return m_testPopupMenu; }

    // The results file and its records.
    const ResultsDocument &results() const;
    ResultsCommands *resultsCommands() const { return m_resultsCommands; }
    bool ResultsChanged() const;
    QString ResultsFileName() const;
    void LoadResults(const QString &fileName);
    // The save-changes question: answers whether the command may go on.
    bool ConfirmSaveChanges();
    // A record's fields: the identification on show and the details.
    QStringList recordFields() const;
    // The highlighted record, or -1.
    int selectedRecordRow() const;
    ReviewGridView *reviewGrid() const;
    QMenu *reviewPopupMenu() const { return m_reviewPopupMenu; }
    TSortForm *sortForm() const { return m_sortForm; }
    DetailsPage *details() const { return m_details; }
    TElasticForm *elasticForm() const { return m_elasticForm; }
    // Creates the sort dialog; the program does this right after the window.
    void createSortForm();
    // What the printed report shows of the window.
    report::Input reportInput() const;
    QPrinter *printer();

    // The laboratory archive: every record command and save leaves an
    // entry there.
    ArchiveController *archiveController() const { return m_archive; }
    // The status bar's results-file panel: the file name, or for a while a
    // notice about the archive.
    QLabel *resultsFilePanel() const { return m_saveTitlePanel; }
    // Live sending to the laboratory information system ([LIS]).
    LisController *lisController() const { return m_lis; }

public slots:
    void New1Click();
    void Open1Click();
    // False when the file could not be written.
    bool Save1Click();
    void SaveAs1Click();
    void Export1Click();
    void Append1Click();
    void Insert1Click();
    void Replace1Click();
    void Delete1Click();
    void Sort1Click();
    void Recall1Click();
    void FindinArchive1Click();
    void Print1Click();
    void PrintSetup1Click();
    void ReviewGridDblClick();
    void ReviewGridMouseUp(int row);
    void ReviewGridRowMoved(int from, int to);
    void Exit1Click();
    void OrganismID1Click();
    void PatientSpecimenData1Click();
    void ReviewData1Click();
    void Contents1Click();
    void SearchforHelpOn1Click();
    void HowtoUseHelp1Click();
    void About1Click();

protected:
    // Closing asks the save-changes question first.
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Building the controls at their design places: the menus and bars
    // (cvunit1bars.cpp), then the notebook and its pages.
    void createMenus();
    void createToolPanel(QWidget *client);
    // The tool buttons' glyphs, drawn for the buttons' colour.
    void paintToolGlyphs();
    void createStatusPanel(QWidget *client);
    void createNotebook(QWidget *client);
    void createResultsCommands();
    // Makes the archive's controller, which opens the archive crvle.ini
    // names and starts looking for its news.
    void startArchive();

    // Creation steps, in order.
    void FormCreate();
    void applyCaptions(const Captions &captions);
    // Accessible names of the inputs, after the captions beside them.
    void nameInputs();
    // Gives the keyboard focus to the first control of a page shown.
    void focusFirstField(int index);
    void buildSystemMenu();
    void chooseStartupSystem();
    // Checks the System menu item of the current system only.
    void markCurrentSystem();

    // The identification page's actions go to the handlers.
    void connectIdentification();
    void createPopupMenus();
    void showError(const QString &text);
    // No crvle.ini: what to do about it.
    void tellConfigurationMissing();
    // A record or report would carry an accession number that was cut at
    // its length: the user is told, and the field is shown. True then.
    bool refuseCutAccNum();
    // Shows the entry's and the table's state after a handler ran.
    void refreshIdentification();
    // After a result was entered: a refused one is warned of.
    void showEntryOutcome(const TestEntry::Outcome &outcome);
    // Sort needs a record; Insert, Replace, Delete and Recall a
    // highlighted one.
    void RecordCommands();
    void showPage(Page page);
    Page currentPage() const;
    // The status bar's results-file panel.
    void showResultsFileName(const QString &name);

    QString m_workDir;
    SystemConfig m_config;
    int m_currentSystem = 0;
    IdSession m_session;

    // Controls.
    QFrame *m_toolPanel = nullptr;
    QToolButton *m_speedButtons[4] = {};
    // The accession number and the name as the details page has them.
    QLabel *m_accDisplayLabel = nullptr;
    QLabel *m_nameDisplayLabel = nullptr;
    QTabWidget *m_notebook = nullptr;
    IdentificationPage *m_identification = nullptr;
    DetailsPage *m_details = nullptr;
    ResultsPage *m_resultsPage = nullptr;
    QFrame *m_statusPanel = nullptr;
    QLabel *m_sysIdPanel = nullptr;
    QLabel *m_sysTitlePanel = nullptr;
    QLabel *m_saveTitlePanel = nullptr;
    // The results file's name, or for a while the news of a subsystem.
    PanelNotice *m_resultsFileNotice = nullptr;

    TSortForm *m_sortForm = nullptr;
    ResultsCommands *m_resultsCommands = nullptr;
    std::unique_ptr<QPrinter> m_printer;
    TElasticForm *m_elasticForm = nullptr;

    // The subsystems' controllers.
    ArchiveController *m_archive = nullptr;
    LisController *m_lis = nullptr;

    // Menus.
    QAction *m_new1 = nullptr;
    QAction *m_open1 = nullptr;
    QAction *m_save1 = nullptr;
    QAction *m_print1 = nullptr;
    // A record command's item in the Edit menu and in the review grid's
    // menu; the two are enabled together.
    struct RecordItems
    {
        QAction *edit = nullptr;
        QAction *review = nullptr;
    };
    RecordItems m_append;
    RecordItems m_insert;
    RecordItems m_replace;
    RecordItems m_delete;
    RecordItems m_sort;
    RecordItems m_recall;
    QMenu *m_reviewPopupMenu = nullptr;
    QMenu *m_systemMenu = nullptr;
    // The System menu's items that choose a system.
    QActionGroup *m_systemGroup = nullptr;
    QAction *m_viewActions[PageCount] = {};
    QMenu *m_testPopupMenu = nullptr;
    QMenu *m_idPopupMenu = nullptr;
    QAction *m_preferredOrg = nullptr;
    QAction *m_extraTestsOrg = nullptr;
};
