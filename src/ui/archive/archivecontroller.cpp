/*
 * Keeps the archive writer for the main window and turns the window's events into archive entries.
 * start makes the writer from the work directory's settings and a timer that calls showNews every
 * NewsMilliseconds. commandDone and printShown build entries from what the window shows, read
 * through the Window callbacks. recall and print take an entry chosen in Find in Archive, check it
 * with refusal, then restore it or reprint it through issue. m_dataDigest, set by systemChanged,
 * goes into the identification entries built here, so systemChanged has to run whenever the window
 * changes system.
 */
#include "ui/archive/archivecontroller.h"

#include "engine/archive/archivewriter.h"
#include "engine/archive/identificationentry.h"
#include "engine/config/systemconfig.h"
#include "engine/identification/idsession.h"
#include "engine/report/reportinput.h"
#include "engine/results/resultsdocument.h"
#include "ui/archive/findarchiveform.h"
#include "ui/report/reportprinter.h"
#include "ui/shared/busycursor.h"
#include "ui/shared/panelnotice.h"
#include "ui/shared/userdialogs.h"

#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPrinter>
#include <QTimer>
#include <QWidget>

#include <algorithm>

ArchiveController::ArchiveController(Window window, QObject *parent) : QObject(parent), m_window(std::move(window))
{
}

// m_findForm is a QPointer: when the form has already been deleted it gives null, and the delete
// does nothing. m_writer is destroyed only after this body, once the form is gone.
ArchiveController::~ArchiveController()
{
    // Find's search thread waits on the writer: it goes first.
    delete m_findForm.data();
}

void ArchiveController::start()
{
    // The writer is made whether or not the settings are usable, so entries are still handed to
    // it; the warning below only informs the user and stops nothing.
    const archive::SettingsRead settings = archive::readSettings(m_window.workDir);
    m_writer = std::make_unique<archive::Writer>(settings);
    if (!settings.ok()) {
        UserDialogs::instance().warning(
            m_window.widget, QString::fromLatin1(ProgramTitle),
            tr("%1\n\nThe work goes on: the archive entries wait on this workstation and are "
               "delivered once the section is put right and the program started again.")
                .arg(settings.error));
    }
    // Parented to the controller, so it goes with it; every 2000 ms it asks the writer for news.
    m_newsTimer = new QTimer(this);
    m_newsTimer->setInterval(NewsMilliseconds);
    connect(m_newsTimer, &QTimer::timeout, this, &ArchiveController::showNews);
    m_newsTimer->start();
}

void ArchiveController::deliverBeforeClosing(const QDeadlineTimer &closing)
{
    if (!m_writer)
        return;
    // Delivery gets the time left less ClosingStopMilliseconds, so stop keeps that margin: with
    // 3000 ms left, delivery may take 2600 ms and stop gets what remains. Each wait is clamped at
    // 0 so a passed deadline never gives a negative wait.
    if (m_writer->waitingCount() > 0)
        m_writer->waitForDelivery(int(std::max<qint64>(0, closing.remainingTime() - ClosingStopMilliseconds)));
    m_writer->stop(int(std::max<qint64>(0, closing.remainingTime())));
}

bool ArchiveController::mayClose()
{
    // No writer, or nothing held only in memory: closing loses nothing.
    if (!m_writer || m_writer->heldInMemory() == 0)
        return true;
    // A last try: the archive may take them now.
    m_writer->waitForDelivery(SearchDeliveryMilliseconds);
    // Read again after the wait, since the last try may have delivered some or all of them.
    const int held = m_writer->heldInMemory();
    if (held == 0)
        return true;
    const QString text =
        tr("%1 archive entries could not be kept on this workstation and have not reached the archive: "
           "they are lost if the program closes now.\n\n%2\n\nKeep the program open, so that they can "
           "still be delivered? (No closes it, and they are lost.)")
            .arg(held)
            .arg(m_writer->problem().isEmpty() ? tr("The archive has not taken them yet.")
                                               : m_writer->problem());
    // Only the answer No lets the window close; any other answer keeps the program open.
    return UserDialogs::instance().question(m_window.widget, QString::fromLatin1(ProgramTitle), text)
           == UserDialogs::Answer::No;
}

void ArchiveController::systemChanged(const QString &systemId)
{
    // Worked out once per system choice and reused by every entry until the next choice.
    m_dataDigest = archive::dataFilesDigest(m_window.workDir, systemId);
}

void ArchiveController::showNews()
{
    if (!m_writer)
        return;
    // Notices go quietly to the panel; an alarm interrupts with a modal warning. Each is shown
    // only when it is not empty.
    const QString notice = m_writer->takeNotice();
    if (!notice.isEmpty())
        m_window.notice->showNotice(tr("Archive"), notice);
    const QString alarm = m_writer->takeAlarm();
    if (!alarm.isEmpty()) {
        UserDialogs::instance().warning(
            m_window.widget, QString::fromLatin1(ProgramTitle),
            tr("%1\n\nThe archive no longer holds what this workstation saw in it. The work goes on and "
               "new entries are still added; \"corvale-tool archive verify\" names what is wrong. Tell "
               "the person who looks after the archive.")
                .arg(alarm));
    }
}

void ArchiveController::commandDone(archive::Action action, const std::optional<ResultsRecord> &record,
                                    const std::optional<ResultsRecord> &previous)
{
    if (!m_writer)
        return;
    // The Window must have session and results set: they are dereferenced without a check.
    const IdSession &session = *m_window.session;
    const ResultsDocument &results = *m_window.results;
    archive::EntryRequest request;
    request.action = action;
    request.resultsPath = results.path();
    const bool deleted = action == archive::Action::Delete;
    // A delete's entry gets no session, digest or report; other actions get the session and digest
    // only when a system is loaded.
    request.session = session.hasSystem() && !deleted ? &session : nullptr;
    request.dataDigest = session.hasSystem() && !deleted ? m_dataDigest : QString();
    if (!deleted)
        request.report = m_window.reportInput();
    request.record = record;
    request.previous = previous;
    // The existing comment's rule is enforced by clearing after the general fill, so the order of
    // these steps matters.
    if (action == archive::Action::Save) {
        // The file as written, nothing of what is on show: a save is no
        // identification, and Recall and Print refuse it.
        request.session = nullptr;
        request.dataDigest.clear();
        request.report.reset();
        request.record.reset();
        request.savedFileSha256 = results.diskIdentity().sha256;
        request.savedRecords = results.count();
    }
    // The entry goes to the writer first, then to listeners through entryMade, then showNews runs
    // so a notice from this entry appears at once rather than on the next timer tick.
    const archive::Entry entry = archive::buildEntry(request);
    m_writer->record(entry);
    emit entryMade(entry);
    showNews();
}

QString ArchiveController::refusal(const archive::Entry &entry, const QString &what)
{
    // Checks in order and returns the first reason that applies: verification, then hash, then a
    // save; callers treat an empty result as usable.
    if (!entry.verifies()) {
        return tr("Entry %1 cannot be %2: it does not verify. %3 \"corvale-tool archive verify\" names "
                  "what is wrong with the archive.")
            .arg(entry.sequence)
            .arg(what, entry.problem);
    }
    // The hash again here: the entry may have come from anywhere.
    if (!entry.hash.isEmpty() && archive::entryHash(archive::contentTexts(entry)) != entry.hash) {
        // Reached only when the entry has a hash; an entry whose hash is empty passes this check.
        return tr("Entry %1 cannot be %2: it does not match its hash.").arg(entry.sequence).arg(what);
    }
    if (entry.action == archive::Action::Save) {
        return tr("Entry %1 cannot be %2: it is a save of the results file (%3 records), which keeps no "
                  "identification.")
            .arg(entry.sequence)
            .arg(what)
            .arg(entry.savedRecords);
    }
    return QString();
}

bool ArchiveController::issue(archive::Entry issued, report::Input input, QWidget *parent)
{
    // The report carries the entry's id as its number, so the printed paper and the archive entry
    // name the same number.
    input.reportNumber = issued.id;
    QPrinter *chosen = m_window.printer();
    const QString pdfPath = report::suggestedPdfPath(m_window.workDir, input.accNum.value, input.date.value);
    // Cancelling the printer choice returns false with nothing printed and nothing archived.
    if (!UserDialogs::instance().choosePrinter(parent, chosen, pdfPath))
        return false;
    QString error;
    bool printed = false;
    {
        // Scoped so the busy cursor is gone before any error dialog appears.
        BusyCursor busy;
        printed = report::printReport(*chosen, input, &error);
    }
    if (!printed) {
        UserDialogs::instance().error(parent, QString::fromLatin1(ProgramTitle), error);
        return false;
    }
    // Issued: the archive keeps what was printed, by its number.
    if (m_writer) {
        // Recorded only after a successful print: a failed or cancelled print leaves no
        // ReportIssued entry.
        m_writer->record(issued);
        showNews();
    }
    return true;
}

void ArchiveController::printShown()
{
    const IdSession &session = *m_window.session;
    archive::EntryRequest request;
    request.action = archive::Action::ReportIssued;
    request.resultsPath = m_window.results->path();
    request.session = session.hasSystem() ? &session : nullptr;
    request.dataDigest = session.hasSystem() ? m_dataDigest : QString();
    request.report = m_window.reportInput();
    const QStringList fields = m_window.recordFields();
    // When recordOverflow holds for the fields, the entry goes without a record but still carries
    // the report and identification.
    if (!recordOverflow(fields))
        request.record = ResultsRecord::fromFields(fields);
    issue(archive::buildEntry(request), *request.report, m_window.widget);
}

void ArchiveController::find()
{
    // Made on first use; because m_findForm is a QPointer, a form deleted since is made again
    // here.
    if (!m_findForm) {
        m_findForm = new FindArchiveForm(m_window.widget);
        // Dereferences m_writer, so find needs start to have run first.
        m_findForm->setArchive(m_writer->settings());
        // In the search's thread: safe after the writer has gone.
        const std::function<bool(int)> waitForDelivery = m_writer->deliveryWaiter();
        m_findForm->setBeforeSearch([waitForDelivery] { waitForDelivery(SearchDeliveryMilliseconds); });
        connect(m_findForm, &FindArchiveForm::recallRequested, this, &ArchiveController::recall);
        connect(m_findForm, &FindArchiveForm::printRequested, this, &ArchiveController::print);
    }
    m_findForm->show();
    m_findForm->raise();
    m_findForm->activateWindow();
    m_findForm->accessionEdit()->setFocus(Qt::OtherFocusReason);
}

FindArchiveForm *ArchiveController::findForm() const
{
    return m_findForm.data();
}

QWidget *ArchiveController::messageParent() const
{
    // Messages go over Find only while it is visible; otherwise over the main window.
    if (m_findForm && m_findForm->isVisible())
        return m_findForm;
    return m_window.widget;
}

bool ArchiveController::recall(const archive::Entry &entry)
{
    QWidget *parent = messageParent();
    //: Fills %2 of "Entry %1 cannot be %2: ...".
    if (const QString refused = refusal(entry, tr("recalled")); !refused.isEmpty()) {
        UserDialogs::instance().warning(parent, QString::fromLatin1(ProgramTitle), refused);
        return false;
    }
    QString error;
    const std::optional<archive::RecallData> data = archive::recallDataOf(entry, &error);
    if (!data) {
        UserDialogs::instance().warning(parent, QString::fromLatin1(ProgramTitle),
                                        tr("The entry cannot be recalled: %1").arg(error));
        return false;
    }
    // The entry's system first: one that is not configured here leaves
    // the window as it is.
    const int tag = m_window.config->findSystem(data->systemId);
    // A tag of 0 or below is taken as the system not being configured, and the window is left
    // untouched.
    if (tag <= 0) {
        UserDialogs::instance().warning(
            parent, QString::fromLatin1(ProgramTitle),
            tr("The entry was made with system %1, which is not configured in %2 here. Nothing was "
               "changed.")
                .arg(data->systemId, QString::fromLatin1(ConfigFileName)));
        return false;
    }
    IdSession &session = *m_window.session;
    // Chooses the system only when the session has none, has another, or the menu shows another;
    // the check after it catches a choice whose files failed to load.
    if (!session.hasSystem() || session.system().id != data->systemId || m_window.currentSystem() != tag)
        m_window.chooseSystem(tag);
    if (!session.hasSystem() || session.system().id != data->systemId) {
        // The system's files could not be read; choosing it has said why.
        return false;
    }
    // showRecalled runs whether or not the restore succeeded, so the window is updated from the
    // data before any failure is told.
    const bool restored = archive::restoreIdentification(session, *data, &error);
    m_window.showRecalled(*data);
    if (!restored) {
        UserDialogs::instance().warning(
            parent, QString::fromLatin1(ProgramTitle),
            tr("The entry's identification could not be shown in full: %1").arg(error));
        return false;
    }
    // Compared only when the entry kept a digest; an entry without one gives no notice. Either way
    // recall counts as done and returns true.
    if (!data->dataDigest.isEmpty() && data->dataDigest != m_dataDigest) {
        UserDialogs::instance().information(
            parent, QString::fromLatin1(ProgramTitle),
            tr("The data files of system %1 have changed since this entry was made: the "
               "identification shown now may give other odds than it did then. Print from Find "
               "in Archive gives the report as it was.")
                .arg(data->systemId));
    }
    return true;
}

void ArchiveController::print(const archive::Entry &entry)
{
    QWidget *parent = messageParent();
    //: Fills %2 of "Entry %1 cannot be %2: ...".
    if (const QString refused = refusal(entry, tr("printed")); !refused.isEmpty()) {
        UserDialogs::instance().warning(parent, QString::fromLatin1(ProgramTitle), refused);
        return;
    }
    QString error;
    // The printed report comes from the entry itself, not from what the window shows.
    const std::optional<report::Input> input = archive::reprintInputOf(entry, &error);
    if (!input) {
        UserDialogs::instance().warning(parent, QString::fromLatin1(ProgramTitle), error);
        return;
    }
    // A reprint is a report issued again: an entry of its own, with the
    // identification and report of the entry it was printed from.
    archive::Entry issued = archive::newEntry(archive::Action::ReportIssued, entry.resultsPath);
    issued.record = entry.record;
    issued.systemId = entry.systemId;
    issued.dataDigest = entry.dataDigest;
    issued.testResults = entry.testResults;
    issued.additionalTests = entry.additionalTests;
    issued.preferredOrganism = entry.preferredOrganism;
    issued.preferredOdds = entry.preferredOdds;
    issued.preferredPercent = entry.preferredPercent;
    issued.topOrganism = entry.topOrganism;
    issued.report = entry.report;
    issue(std::move(issued), *input, parent);
}
