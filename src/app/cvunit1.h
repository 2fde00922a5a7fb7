#pragma once

#include "config/systemconfig.h"
#include "entry/testentry.h"
#include "identification/idtable.h"
#include "systemdata/systemdata.h"

#include <QMainWindow>

#include <memory>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QToolButton;
class IdTableModel;
class TestsGridModel;

// The main window. It owns the state of the whole run: the configuration
// and SystemTable, the current system's tables, the test entry, the
// identification table and the details. The engine objects hold the texts;
// the controls show them and forward the user's actions.
class TForm1 : public QMainWindow
{
    Q_OBJECT
public:
    // Design size of the client area (below the menu bar).
    static constexpr int DesignClientWidth = 636;
    static constexpr int DesignClientHeight = 439;

    // Creates the window and runs its creation steps. Files are read from
    // and written to `workDir` (the working directory when empty).
    explicit TForm1(const QString &workDir = QString(), QWidget *parent = nullptr);
    ~TForm1() override;

    // The state, for the commands of later steps and for tests.
    const SystemConfig &config() const { return m_config; }
    int currentSystem() const { return m_currentSystem; }
    const SystemRow *currentSystemRow() const { return m_config.system(m_currentSystem); }
    const SystemData &systemData() const { return m_data; }
    const TestEntry &testEntry() const { return m_entry; }
    const IdTable &idTable() const { return m_idTable; }
    QString workDir() const { return m_workDir; }

    // Chooses the system of SystemTable row `tag` and loads its data files.
    void SystemMenu(int tag);

    QMenu *systemMenu() const { return m_systemMenu; }
    QAction *actionForSystem(int tag) const;

public slots:
    void Exit1Click();
    void OrganismID1Click();
    void PatientSpecimenData1Click();
    void ReviewData1Click();
    void Contents1Click();
    void SearchforHelpOn1Click();
    void HowtoUseHelp1Click();
    void About1Click();

private:
    // Building the controls at their design places.
    void createMenus();
    void createToolPanel(QWidget *client);
    void createStatusPanel(QWidget *client);
    void createNotebook(QWidget *client);
    void createIdentificationPage(QWidget *page);
    void createDetailsPage(QWidget *page);
    void createResultsPage(QWidget *page);

    // Creation steps, in order.
    void FormCreate();
    void applyCaptions(const Captions &captions);
    void buildSystemMenu();
    void chooseStartupSystem();

    void setUpTestsGrid();
    void setUpIdTableGrid();
    void showError(const QString &text);

    QString m_workDir;
    SystemConfig m_config;
    int m_currentSystem = 0;
    SystemData m_data;
    TestEntry m_entry;
    IdTable m_idTable;

    // Controls.
    QFrame *m_toolPanel = nullptr;
    QToolButton *m_speedButtons[4] = {};
    QLabel *m_accDisplayLabel = nullptr;
    QLabel *m_nameDisplayLabel = nullptr;
    QTabWidget *m_notebook = nullptr;
    QFrame *m_statusPanel = nullptr;
    QLabel *m_sysIdPanel = nullptr;
    QLabel *m_sysTitlePanel = nullptr;
    QLabel *m_saveTitlePanel = nullptr;

    QLineEdit *m_octCodeEdit = nullptr;
    QTableView *m_testsGrid = nullptr;
    QLabel *m_idTitlePanel = nullptr;
    QTableView *m_idTableGrid = nullptr;
    QPlainTextEdit *m_notesMemo = nullptr;
    TestsGridModel *m_testsModel = nullptr;
    IdTableModel *m_idTableModel = nullptr;

    QLabel *m_accNumLabel = nullptr;
    QLabel *m_specLabel = nullptr;
    QLabel *m_sourceLabel = nullptr;
    QLineEdit *m_accNumEdit = nullptr;
    QLineEdit *m_nameEdit = nullptr;
    QComboBox *m_specCombo = nullptr;
    QComboBox *m_sourceCombo = nullptr;
    QPlainTextEdit *m_userNotesMemo = nullptr;
    QLineEdit *m_dateEdit = nullptr;
    QPushButton *m_clearButton = nullptr;

    QTableView *m_reviewGrid = nullptr;

    // Menus.
    QMenu *m_systemMenu = nullptr;
    QAction *m_viewActions[3] = {};
};
