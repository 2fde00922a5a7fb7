#pragma once

#include "engine/archive/archiveentry.h"
#include "engine/results/resultsdocument.h"
#include "ui/shared/notebookpage.h"
#include "ui/shared/userdialogs.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

class QWidget;
class ReviewGridView;
class TSortForm;

// The file and record commands of the results file: the questions they
// ask, the messages they show, the review grid's selection and page, and
// the document that holds the records. The main window's menu handlers
// call these.
class ResultsCommands : public QObject
{
    Q_OBJECT
public:
    struct Hooks
    {
        // The fields of a record built from the window's state.
        std::function<QStringList()> recordFields;
        // The caption a user knows a field by, for messages.
        std::function<QString(int field)> fieldCaption;
        // The details cannot make a record: the hook has told the user why.
        std::function<bool()> refuseDetails;
        // How many characters the accession number takes.
        std::function<int()> accNumLength;
        // Why the record would name no organism ("No organism fits this
        // profile."), or empty when it names one.
        std::function<QString()> whyNoOrganism;
        std::function<void(Page page)> showPage;
        std::function<Page()> currentPage;
        // A record command or a save has happened (not when it was
        // declined, refused or failed): `record` is the record written or,
        // for Delete, taken away; `previous` the record as it was before a
        // Replace or Delete. A save gives neither.
        std::function<void(archive::Action action, const std::optional<ResultsRecord> &record,
                           const std::optional<ResultsRecord> &previous)>
            done;
    };

    ResultsCommands(QWidget *window, ReviewGridView *grid, const QString &workDir, Hooks hooks);

    ResultsDocument &document() { return m_document; }
    const ResultsDocument &document() const { return m_document; }
    // The open file's name as it was chosen (a bare name at start-up).
    QString fileName() const { return m_fileName; }
    // The record the commands act on: the highlighted row, or -1.
    int highlightedRow() const;

    // Reads the file into the review grid, telling what it could not read.
    void load(const QString &fileName);
    // At start-up: names the other results files whose unsaved changes a
    // crash left behind (they are offered when such a file is opened).
    void tellAboutOtherJournals();
    // The save-changes question: answers whether the command may go on.
    bool askToSaveChanges();

    void newFile();
    void open();
    // False when the file could not be written.
    bool save();
    void saveAs();
    // The records as shown, unsaved changes included, written for a
    // spreadsheet or a laboratory system.
    void exportRecords();
    void append();
    void insert();
    void replace();
    void remove();
    void sort(TSortForm *dialog);
    void rowMoved(int from, int to);

signals:
    // The open file's name changed (as chosen).
    void fileNameChanged(const QString &name);
    // News about the open file that needs no answer (another program has
    // opened it), for the status bar.
    void notice(const QString &text);

private:
    QString pathOf(const QString &name) const;
    UserDialogs::FileDialogOptions fileDialog(const QString &title, const QString &lastName) const;
    void showFileError(const FileError &error);
    bool confirm(const QString &question);
    bool confirmOnResultsPage(const QString &question);
    // The record of the window's state; none (and the user told why) when
    // its line would not fit.
    std::optional<ResultsRecord> buildRecord();
    // Insert, Replace and Delete act on a highlighted record only.
    bool refuseWithoutHighlight();
    void tellAboutMerge(const ResultsDocument::Saved &saved, bool changedHere);
    void tellWhoHasItOpen(const std::vector<MarkerHolder> &holders);
    // Programs that have opened the file since it was opened here are
    // named in a notice, each once.
    void noticeNewHolders();
    // Most of the records that were the file's are gone from it on disk:
    // keep them (Yes, the default), take them as deleted (No), or neither
    // now (Cancel).
    UserDialogs::Answer askAboutVanished(int vanished, int baseCount, bool restoring);
    void offerRecovery();
    void tellDone(archive::Action action, const std::optional<ResultsRecord> &record = std::nullopt,
                  const std::optional<ResultsRecord> &previous = std::nullopt);

    QWidget *m_window;
    ReviewGridView *m_grid;
    QString m_workDir;
    Hooks m_hooks;
    ResultsDocument m_document;
    QString m_fileName = QStringLiteral("crvle.cvr");
    QString m_lastOpenName;
    QString m_lastSaveName;
    UserDialogs::ExportChoice m_lastExport;
    QString m_lastExportName;
    bool m_journalWarned = false;
    QTimer *m_holdersCheck = nullptr;
    QStringList m_knownHolders;
};

// "Save changes ..." and the other texts name the file as it was chosen;
// the status bar shows it with only A to Z lowered.
QString lowerAsciiLetters(QString text);
