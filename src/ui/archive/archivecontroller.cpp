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

#include <QLineEdit>
#include <QPrinter>
#include <QTimer>
#include <QWidget>

ArchiveController::ArchiveController(Window window, QObject *parent) : QObject(parent), m_window(std::move(window))
{
}

ArchiveController::~ArchiveController() = default;

void ArchiveController::start()
{
    const archive::SettingsRead settings = archive::readSettings(m_window.workDir);
    m_writer = std::make_unique<archive::Writer>(settings);
    if (!settings.ok()) {
        UserDialogs::instance().warning(
            m_window.widget, QString::fromLatin1(ProgramTitle),
            QStringLiteral("%1\n\nThe work goes on: the archive entries wait on this workstation and are "
                           "delivered once the section is put right and the program started again.")
                .arg(settings.error));
    }
    m_newsTimer = new QTimer(this);
    m_newsTimer->setInterval(NewsMilliseconds);
    connect(m_newsTimer, &QTimer::timeout, this, &ArchiveController::showNews);
    m_newsTimer->start();
}

void ArchiveController::deliverBeforeClosing()
{
    if (m_writer && m_writer->waitingCount() > 0)
        m_writer->waitForDelivery(ClosingDeliveryMilliseconds);
}

void ArchiveController::systemChanged(const QString &systemId)
{
    m_dataDigest = archive::dataFilesDigest(m_window.workDir, systemId);
}

void ArchiveController::showNews()
{
    if (!m_writer)
        return;
    const QString notice = m_writer->takeNotice();
    if (!notice.isEmpty())
        m_window.notice->showNotice(QStringLiteral("Archive"), notice);
}

void ArchiveController::commandDone(archive::Action action, const std::optional<ResultsRecord> &record,
                                    const std::optional<ResultsRecord> &previous)
{
    if (!m_writer)
        return;
    const IdSession &session = *m_window.session;
    const ResultsDocument &results = *m_window.results;
    archive::EntryRequest request;
    request.action = action;
    request.resultsPath = results.path();
    const bool deleted = action == archive::Action::Delete;
    request.session = session.hasSystem() && !deleted ? &session : nullptr;
    request.dataDigest = session.hasSystem() && !deleted ? m_dataDigest : QString();
    if (!deleted)
        request.report = m_window.reportInput();
    request.record = record;
    request.previous = previous;
    if (action == archive::Action::Save) {
        const QStringList fields = m_window.recordFields();
        if (!recordOverflow(fields))
            request.record = ResultsRecord::fromFields(fields);
        request.savedFileSha256 = results.diskIdentity().sha256;
        request.savedRecords = results.count();
    }
    const archive::Entry entry = archive::buildEntry(request);
    m_writer->record(entry);
    emit entryMade(entry);
    showNews();
}

void ArchiveController::find()
{
    if (!m_findForm) {
        m_findForm = new FindArchiveForm(m_window.widget);
        m_findForm->setArchive(m_writer->settings());
        m_findForm->setBeforeSearch([this] {
            if (m_writer->waitingCount() > 0)
                m_writer->waitForDelivery(SearchDeliveryMilliseconds);
        });
        connect(m_findForm, &FindArchiveForm::recallRequested, this, &ArchiveController::recall);
        connect(m_findForm, &FindArchiveForm::printRequested, this, &ArchiveController::print);
    }
    m_findForm->show();
    m_findForm->raise();
    m_findForm->activateWindow();
    m_findForm->accessionEdit()->setFocus(Qt::OtherFocusReason);
}

QWidget *ArchiveController::messageParent() const
{
    if (m_findForm && m_findForm->isVisible())
        return m_findForm;
    return m_window.widget;
}

bool ArchiveController::recall(const archive::Entry &entry)
{
    QWidget *parent = messageParent();
    QString error;
    const std::optional<archive::RecallData> data = archive::recallDataOf(entry, &error);
    if (!data) {
        UserDialogs::instance().warning(parent, QString::fromLatin1(ProgramTitle),
                                        QStringLiteral("The entry cannot be recalled: %1").arg(error));
        return false;
    }
    // The entry's system first: one that is not configured here leaves
    // the window as it is.
    const int tag = m_window.config->findSystem(data->systemId);
    if (tag <= 0) {
        UserDialogs::instance().warning(
            parent, QString::fromLatin1(ProgramTitle),
            QStringLiteral("The entry was made with system %1, which is not configured in %2 here. Nothing was "
                           "changed.")
                .arg(data->systemId, QString::fromLatin1(ConfigFileName)));
        return false;
    }
    IdSession &session = *m_window.session;
    if (!session.hasSystem() || session.system().id != data->systemId || m_window.currentSystem() != tag)
        m_window.chooseSystem(tag);
    if (!session.hasSystem() || session.system().id != data->systemId) {
        // The system's files could not be read; choosing it has said why.
        return false;
    }
    const bool restored = archive::restoreIdentification(session, *data, &error);
    m_window.showRecalled(*data);
    if (!restored) {
        UserDialogs::instance().warning(
            parent, QString::fromLatin1(ProgramTitle),
            QStringLiteral("The entry's identification could not be shown in full: %1").arg(error));
        return false;
    }
    if (!data->dataDigest.isEmpty() && data->dataDigest != m_dataDigest) {
        UserDialogs::instance().information(
            parent, QString::fromLatin1(ProgramTitle),
            QStringLiteral("The data files of system %1 have changed since this entry was made: the "
                           "identification shown now may give other odds than it did then. Print from Find "
                           "in Archive gives the report as it was.")
                .arg(data->systemId));
    }
    return true;
}

void ArchiveController::print(const archive::Entry &entry)
{
    QWidget *parent = messageParent();
    QString error;
    const std::optional<report::Input> input = archive::reprintInputOf(entry, &error);
    if (!input) {
        UserDialogs::instance().warning(parent, QString::fromLatin1(ProgramTitle), error);
        return;
    }
    QPrinter *chosen = m_window.printer();
    const QString pdfPath = report::suggestedPdfPath(m_window.workDir, input->accNum.value, input->date.value);
    if (!UserDialogs::instance().choosePrinter(parent, chosen, pdfPath))
        return;
    bool printed = false;
    {
        BusyCursor busy;
        printed = report::printReport(*chosen, *input, &error);
    }
    if (!printed)
        UserDialogs::instance().error(parent, QString::fromLatin1(ProgramTitle), error);
}
