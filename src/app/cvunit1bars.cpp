// The main window's menus, pop-up menus, tool bar and status bar, built at
// their design places; the handlers they run are in cvunit1.cpp.

#include "app/cvunit1.h"

#include "app/glyphs.h"
#include "ui/shared/designfonts.h"
#include "ui/shared/designwidgets.h"
#include "ui/shared/panelnotice.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QTimer>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

namespace {

const QString kArial = QStringLiteral("Arial");
const QString kMsSansSerif = QStringLiteral("MS Sans Serif");

// A status bar panel: sunken, with a tool tip.
QLabel *makeStatusPanel(QWidget *parent, const QString &name, const QString &text,
                        const QString &hint)
{
    auto *panel = new QLabel(text, parent);
    panel->setObjectName(name);
    panel->setTextFormat(Qt::PlainText);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setFont(pixelFont(kMsSansSerif, 11));
    panel->setToolTip(hint);
    panel->setIndent(2);
    return panel;
}

} // namespace

void TForm1::createMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    // `keys`: the usual keys of the usual commands, the same on every
    // desktop (the toolkit's standard keys differ from one to the next).
    auto addAction = [this](QMenu *menu, const QString &name, const QString &caption,
                            const QKeySequence &keys = QKeySequence()) {
        auto *action = new QAction(caption, this);
        action->setObjectName(name);
        action->setShortcut(keys);
        menu->addAction(action);
        return action;
    };

    QMenu *file = bar->addMenu(tr("&File"));
    file->setObjectName(QStringLiteral("File1"));
    m_new1 = addAction(file, QStringLiteral("New1"), tr("&New..."), QKeySequence(Qt::CTRL | Qt::Key_N));
    connect(m_new1, &QAction::triggered, this, &TForm1::New1Click);
    m_open1 = addAction(file, QStringLiteral("Open1"), tr("&Open..."), QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(m_open1, &QAction::triggered, this, &TForm1::Open1Click);
    file->addSeparator();
    m_save1 = addAction(file, QStringLiteral("Save1"), tr("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(m_save1, &QAction::triggered, this, [this] { Save1Click(); });
    connect(addAction(file, QStringLiteral("SaveAs1"), tr("Save &As..."),
                      QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)),
            &QAction::triggered, this, &TForm1::SaveAs1Click);
    connect(addAction(file, QStringLiteral("Export1"), tr("&Export...")), &QAction::triggered, this,
            &TForm1::Export1Click);
    file->addSeparator();
    m_print1 = addAction(file, QStringLiteral("Print1"), tr("&Print..."), QKeySequence(Qt::CTRL | Qt::Key_P));
    connect(m_print1, &QAction::triggered, this, &TForm1::Print1Click);
    connect(addAction(file, QStringLiteral("PrintSetup1"), tr("P&rint Setup...")), &QAction::triggered,
            this, &TForm1::PrintSetup1Click);
    file->addSeparator();
    connect(addAction(file, QStringLiteral("Exit1"), tr("E&xit"), QKeySequence(Qt::CTRL | Qt::Key_Q)),
            &QAction::triggered, this, &TForm1::Exit1Click);

    // The Edit menu and the review grid's menu hold the same commands; the
    // two items of a pair run the same handler and are enabled together.
    QMenu *edit = bar->addMenu(tr("&Edit"));
    edit->setObjectName(QStringLiteral("Edit1"));
    m_reviewPopupMenu = new QMenu(this);
    m_reviewPopupMenu->setObjectName(QStringLiteral("ReviewPopupMenu"));
    struct RecordCommand
    {
        const char *name;
        const char *caption;
        void (TForm1::*handler)();
        RecordItems *items;
        bool separatorAfter;
        QKeySequence keys; // on the Edit menu's item
    };
    // The commands used most have keys that no field takes for itself.
    const RecordCommand commands[] = {
        {"Append", QT_TR_NOOP("&Append..."), &TForm1::Append1Click, &m_append, false, QKeySequence(Qt::CTRL | Qt::Key_Return)},
        {"Insert", QT_TR_NOOP("&Insert..."), &TForm1::Insert1Click, &m_insert, false, QKeySequence(Qt::CTRL | Qt::Key_I)},
        {"Replace", QT_TR_NOOP("R&eplace..."), &TForm1::Replace1Click, &m_replace, false, {}},
        {"Delete", QT_TR_NOOP("&Delete..."), &TForm1::Delete1Click, &m_delete, true, {}},
        {"Sort", QT_TR_NOOP("&Sort..."), &TForm1::Sort1Click, &m_sort, true, {}},
        {"Recall", QT_TR_NOOP("&Recall"), &TForm1::Recall1Click, &m_recall, false, QKeySequence(Qt::CTRL | Qt::Key_R)},
    };
    for (const RecordCommand &command : commands) {
        for (QMenu *menu : {edit, m_reviewPopupMenu}) {
            const bool inEdit = menu == edit;
            const QString name = QString::fromLatin1(command.name) + (inEdit ? QStringLiteral("1") : QStringLiteral("2"));
            QAction *action = addAction(menu, name, tr(command.caption),
                                        inEdit ? command.keys : QKeySequence());
            connect(action, &QAction::triggered, this, command.handler);
            (inEdit ? command.items->edit : command.items->review) = action;
            if (command.separatorAfter)
                menu->addSeparator();
        }
    }

    m_append.edit->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});

    edit->addSeparator();
    connect(addAction(edit, QStringLiteral("FindinArchive1"), tr("&Find in Archive..."),
                      QKeySequence(Qt::CTRL | Qt::Key_F)),
            &QAction::triggered, this, &TForm1::FindinArchive1Click);

    m_systemMenu = bar->addMenu(tr("&System"));
    m_systemMenu->setObjectName(QStringLiteral("System1"));

    QMenu *view = bar->addMenu(tr("&View"));
    view->setObjectName(QStringLiteral("View1"));
    QAction *&organismId = m_viewActions[int(Page::Identification)];
    QAction *&details = m_viewActions[int(Page::Details)];
    QAction *&review = m_viewActions[int(Page::Results)];
    organismId = addAction(view, QStringLiteral("OrganismID1"), tr("Page 1"));
    details = addAction(view, QStringLiteral("PatientSpecimenData1"), tr("Page 2"));
    review = addAction(view, QStringLiteral("ReviewData1"), tr("Page 3"));
    connect(organismId, &QAction::triggered, this, &TForm1::OrganismID1Click);
    connect(details, &QAction::triggered, this, &TForm1::PatientSpecimenData1Click);
    connect(review, &QAction::triggered, this, &TForm1::ReviewData1Click);

    QMenu *help = bar->addMenu(tr("&Help"));
    help->setObjectName(QStringLiteral("Help1"));
    connect(addAction(help, QStringLiteral("Contents1"), tr("&Contents"), QKeySequence(Qt::Key_F1)),
            &QAction::triggered, this, &TForm1::Contents1Click);
    connect(addAction(help, QStringLiteral("SearchforHelpOn1"), tr("&Search for Help On...")),
            &QAction::triggered, this, &TForm1::SearchforHelpOn1Click);
    connect(addAction(help, QStringLiteral("HowtoUseHelp1"), tr("&How to Use Help")),
            &QAction::triggered, this, &TForm1::HowtoUseHelp1Click);
    help->addSeparator();
    connect(addAction(help, QStringLiteral("About1"), tr("&About...")), &QAction::triggered, this,
            &TForm1::About1Click);
}

void TForm1::createToolPanel(QWidget *client)
{
    m_toolPanel = makePanel(client, QStringLiteral("ToolPanel"), QRect(0, 0, DesignClientWidth, 30),
                            QFrame::Raised);
    m_toolPanel->setAutoFillBackground(true);

    struct ButtonDesign
    {
        const char *name;
        int x;
        const char *hint;
        QAction *command;
    };
    const ButtonDesign buttons[] = {
        {"SpeedButton1", 8, QT_TR_NOOP("New results file"), m_new1},
        {"SpeedButton2", 36, QT_TR_NOOP("Open results file"), m_open1},
        {"SpeedButton3", 64, QT_TR_NOOP("Save results file"), m_save1},
        {"SpeedButton4", 104, QT_TR_NOOP("Print report"), m_print1},
    };
    for (int i = 0; i < 4; ++i) {
        const ButtonDesign &design = buttons[i];
        auto *button = new QToolButton(m_toolPanel);
        button->setObjectName(QString::fromLatin1(design.name));
        button->setGeometry(design.x, 3, 25, 25);
        button->setAutoRaise(false);
        button->setToolTip(tr(design.hint));
        // The button runs the menu command, so a disabled command disables it.
        connect(button, &QToolButton::clicked, design.command, &QAction::trigger);
        connect(design.command, &QAction::enabledChanged, button, &QToolButton::setEnabled);
        m_speedButtons[i] = button;
    }
    paintToolGlyphs();

    m_accDisplayLabel = makeLabel(m_toolPanel, QStringLiteral("AccDisplayLabel"), QString(),
                                  pixelFont(kArial, 11, true));
    m_accDisplayLabel->setGeometry(184, 8, 70, 15);
    m_accDisplayLabel->setToolTip(tr("The current accession number"));
    m_nameDisplayLabel = makeLabel(m_toolPanel, QStringLiteral("NameDisplayLabel"), QString(),
                                   pixelFont(kArial, 11, true));
    m_nameDisplayLabel->setGeometry(256, 8, 370, 15);
    m_nameDisplayLabel->setToolTip(tr("The current name"));
}

void TForm1::createStatusPanel(QWidget *client)
{
    const int height = 19;
    m_statusPanel = new QFrame(client);
    m_statusPanel->setObjectName(QStringLiteral("StatusPanel"));
    m_statusPanel->setGeometry(0, DesignClientHeight - height, DesignClientWidth, height);
    m_statusPanel->setAutoFillBackground(true);

    m_sysIdPanel = makeStatusPanel(m_statusPanel, QStringLiteral("SysIdPanel"), QStringLiteral("Q7R"),
                                   tr("The current system ID"));
    m_sysIdPanel->setGeometry(0, 0, 33, height);
    m_sysTitlePanel = makeStatusPanel(m_statusPanel, QStringLiteral("SysTitlePanel"),
                                      QStringLiteral("SysTitlePanel"), tr("The current system title"));
    m_sysTitlePanel->setGeometry(33, 0, 281, height);
    m_saveTitlePanel = makeStatusPanel(m_statusPanel, QStringLiteral("SaveTitlePanel"),
                                       QStringLiteral("crvle.cvr"), tr("The current results file"));
    m_saveTitlePanel->setGeometry(314, 0, DesignClientWidth - 314, height);
    m_resultsFileNotice = new PanelNotice(m_saveTitlePanel);
}

void TForm1::createPopupMenus()
{
    m_testPopupMenu = new QMenu(this);
    m_testPopupMenu->setObjectName(QStringLiteral("TestPopupMenu"));
    auto addItem = [this](QMenu *menu, const QString &name, const QString &caption) {
        auto *action = new QAction(caption, this);
        action->setObjectName(name);
        menu->addAction(action);
        return action;
    };
    connect(addItem(m_testPopupMenu, QStringLiteral("PositiveResult"), tr("Positive Result  (+)")),
            &QAction::triggered, this, &TForm1::PositiveResultClick);
    connect(addItem(m_testPopupMenu, QStringLiteral("NegativeResult"), tr("Negative Result  (-)")),
            &QAction::triggered, this, &TForm1::NegativeResultClick);
    connect(addItem(m_testPopupMenu, QStringLiteral("IndeterminateResult"),
                    tr("Indeterminate Result  (?)")),
            &QAction::triggered, this, &TForm1::IndeterminateResultClick);

    m_idPopupMenu = new QMenu(this);
    m_idPopupMenu->setObjectName(QStringLiteral("IdPopupMenu"));
    m_preferredOrg = addItem(m_idPopupMenu, QStringLiteral("PreferredOrg"), QString());
    m_extraTestsOrg = addItem(m_idPopupMenu, QStringLiteral("ExtraTestsOrg"), QString());
    connect(m_preferredOrg, &QAction::triggered, this, &TForm1::PreferredOrgClick);
    connect(m_extraTestsOrg, &QAction::triggered, this, &TForm1::ExtraTestsOrgClick);
}

void TForm1::buildSystemMenu()
{
    std::vector<QMenu *> submenus(m_config.menu.size(), nullptr);
    // The current system carries the mark; none before one is chosen.
    m_systemGroup = new QActionGroup(this);
    m_systemGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    auto addSystemAction = [this](QMenu *menu, const MenuEntry &entry) {
        auto *action = new QAction(entry.caption, this);
        action->setObjectName(entry.section);
        const int tag = entry.systemTag;
        action->setData(tag);
        action->setCheckable(true);
        action->setActionGroup(m_systemGroup);
        connect(action, &QAction::triggered, this, [this, tag] { SystemMenuClick(tag); });
        menu->addAction(action);
    };
    for (int i = 0; i < int(m_config.menu.size()); ++i) {
        const MenuEntry &entry = m_config.menu[size_t(i)];
        QMenu *parentMenu = entry.parent < 0 ? m_systemMenu : submenus[size_t(entry.parent)];
        if (m_config.hasChildren(i)) {
            QMenu *submenu = parentMenu->addMenu(entry.caption);
            submenu->setObjectName(entry.section);
            submenus[size_t(i)] = submenu;
            // A submenu heading cannot be clicked; the system it names is
            // the first item inside it.
            if (entry.systemTag > 0) {
                addSystemAction(submenu, entry);
                submenu->addSeparator();
            }
            continue;
        }
        if (entry.systemTag > 0) {
            addSystemAction(parentMenu, entry);
        } else {
            auto *action = new QAction(entry.caption, this);
            action->setObjectName(entry.section);
            parentMenu->addAction(action);
        }
    }
}

QAction *TForm1::actionForSystem(int tag) const
{
    if (!m_systemGroup || tag <= 0)
        return nullptr;
    for (QAction *action : m_systemGroup->actions()) {
        if (action->data().toInt() == tag)
            return action;
    }
    return nullptr;
}

void TForm1::markCurrentSystem()
{
    if (!m_systemGroup)
        return;
    for (QAction *action : m_systemGroup->actions())
        action->setChecked(action->data().toInt() == m_currentSystem);
}

void TForm1::paintToolGlyphs()
{
    QIcon (*const glyph[])(const QColor &) = {glyphs::newFile, glyphs::openFile, glyphs::saveFile,
                                              glyphs::printReport};
    for (int i = 0; i < 4; ++i)
        m_speedButtons[i]->setIcon(glyph[i](m_speedButtons[i]->palette().color(QPalette::Button)));
}

void TForm1::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);

    // A light or dark theme chosen while the program runs: once every
    // button has the new colours.
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        && m_speedButtons[0])
        QTimer::singleShot(0, this, &TForm1::paintToolGlyphs);
}
