#pragma once

#include "engine/archive/archiveentry.h"
#include "engine/report/reportlayout.h"
#include "engine/results/resultsrecord.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class FindArchiveForm;
class IdSession;
class QDeadlineTimer;
class PanelNotice;
class QPrinter;
class QTimer;
class QWidget;
class ResultsDocument;
struct SystemConfig;
namespace archive {
struct RecallData;
class Writer;
} // namespace archive

// The laboratory archive as the main window uses it: opened at start-up,
// an entry for every record command, save and printed report, its news in
// the status bar, Find in Archive, and Recall and Print of an entry found
// there.
//
// Each subsystem of the window has a controller made this way: the window
// makes it once and hands it, in `Window`, what it needs of the window;
// the window's handlers and signals only forward to it; the controller
// keeps its own state, timers and dialogs.
class ArchiveController : public QObject
{
    Q_OBJECT
public:
    // How often the archive's news is looked for, and how long a search
    // waits (a little) for entries still on their way.
    static constexpr int NewsMilliseconds = 2000;
    static constexpr int SearchDeliveryMilliseconds = 2000;
    // Of the closing time, what the delivery thread is given to end.
    static constexpr int ClosingStopMilliseconds = 400;

    // What the controller needs of the window.
    struct Window
    {
        QWidget *widget = nullptr; // the parent of messages and of Find
        QString workDir;
        const SystemConfig *config = nullptr;
        IdSession *session = nullptr; // the identification on show
        const ResultsDocument *results = nullptr;
        PanelNotice *notice = nullptr; // where the news shows
        // The record and the printed report of what the window shows now.
        std::function<QStringList()> recordFields;
        std::function<report::Input()> reportInput;
        // The System menu's current system, and the choice of another.
        std::function<int()> currentSystem;
        std::function<void(int tag)> chooseSystem;
        // Shows the identification and details Recall has put back.
        std::function<void(const archive::RecallData &data)> showRecalled;
        // The printer Print uses, with its settings.
        std::function<QPrinter *()> printer;
    };

    ArchiveController(Window window, QObject *parent);
    ~ArchiveController() override;

    // Opens the archive crvle.ini names and starts looking for its news. A
    // section that cannot be used is told, and the work goes on: the
    // entries wait on this workstation.
    void start();
    // What waits for the archive goes now if it can, before `closing`
    // whatever the archive does; what cannot go stays queued on this
    // workstation for the next start. Deliveries end.
    void deliverBeforeClosing(const QDeadlineTimer &closing);
    // Whether the window may close: entries held in memory only (not kept
    // on this workstation) would be lost, and the user is asked (the
    // default keeps the program open).
    bool mayClose();

    // A system was chosen: the entries made with it name its data files
    // as they are now.
    void systemChanged(const QString &systemId);
    // A record command or a save has happened: its entry goes to the
    // archive (see ResultsCommands::Hooks::done). A save's entry keeps the
    // file's digest and count, nothing of what is on show.
    void commandDone(archive::Action action, const std::optional<ResultsRecord> &record,
                     const std::optional<ResultsRecord> &previous);
    // Shows the archive's news in the status bar, if there is any; an
    // archive rewritten or cut in a message, once.
    void showNews();
    // Print: the report on show, issued under a report number that its
    // "report issued" entry keeps.
    void printShown();

    // Find in Archive: opened the first time, brought to the front after.
    void find();
    // The identification, details and system of an entry on show again;
    // false (the user told why) when it cannot be: an entry that does not
    // verify, a save.
    bool recall(const archive::Entry &entry);
    // The entry's report printed again as it was printed then, issued
    // under a new report number; refused for an entry that does not
    // verify or keeps no report.
    void print(const archive::Entry &entry);

    archive::Writer *writer() const { return m_writer.get(); }
    // Made by the first Find.
    FindArchiveForm *findForm() const;

signals:
    // An entry has been made for a command or a save; other subsystems
    // (live sending) take the record's version from it.
    void entryMade(const archive::Entry &entry);

private:
    // Where a message about an entry goes: over Find when it is open.
    QWidget *messageParent() const;
    // Why an entry cannot be used for Recall or Print; empty when it can.
    static QString refusal(const archive::Entry &entry, const QString &what);
    // Chooses the printer, prints `input` under the number of `issued`,
    // and archives it; false when nothing was printed.
    bool issue(archive::Entry issued, report::Input input, QWidget *parent);

    Window m_window;
    std::unique_ptr<archive::Writer> m_writer;
    // The digest of the data files of the system on show.
    QString m_dataDigest;
    QTimer *m_newsTimer = nullptr;
    QPointer<FindArchiveForm> m_findForm;
};
