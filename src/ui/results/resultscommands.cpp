#include "ui/results/resultscommands.h"

#include "ui/results/cvsort.h"
#include "ui/results/reviewgridview.h"

#include "engine/details/dateformat.h"
#include "engine/results/resultsexport.h"
#include "engine/shared/atomicfile.h"
#include "engine/shared/platform.h"
#include "ui/shared/busycursor.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QWidget>

namespace {

QString localTime(const QDateTime &utc)
{
    const QDateTime local = utc.toLocalTime();
    return dateformat::formatShortDate(local.date()) + QLatin1Char(' ')
           + QLocale().toString(local.time(), QLocale::ShortFormat);
}

QString records(int count)
{
    // One record apart: English keeps its words without a translation of its own.
    return count == 1 ? ResultsCommands::tr("1 record") : ResultsCommands::tr("%n records", nullptr, count);
}

QString holderKey(const MarkerHolder &holder)
{
    return QStringLiteral("%1\t%2\t%3").arg(holder.host).arg(holder.pid).arg(holder.user);
}

// How often the window looks who else has the file open.
constexpr int HoldersCheckMilliseconds = 10000;

} // namespace

QString lowerAsciiLetters(QString text)
{
    for (QChar &ch : text) {
        if (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z'))
            ch = QChar(ch.unicode() + 32);
    }
    return text;
}

ResultsCommands::ResultsCommands(QWidget *window, ReviewGridView *grid, const QString &workDir, Hooks hooks)
    : QObject(window), m_window(window), m_grid(grid), m_workDir(workDir), m_hooks(std::move(hooks))
{
    connect(&m_document, &ResultsDocument::journalFailed, this, [this](const QString &why) {
        if (m_journalWarned)
            return;
        m_journalWarned = true;
        UserDialogs::instance().warning(
            m_window, QString::fromLatin1(ProgramTitle),
            tr("Changes to the results file %1 cannot be kept for recovery after a crash (%2).\n\n"
               "They are safe once saved: save often until this is put right.")
                .arg(m_fileName, why));
    });
    m_holdersCheck = new QTimer(this);
    m_holdersCheck->setInterval(HoldersCheckMilliseconds);
    connect(m_holdersCheck, &QTimer::timeout, this, &ResultsCommands::noticeNewHolders);
    m_holdersCheck->start();
}

void ResultsCommands::noticeNewHolders()
{
    QStringList now;
    QStringList arrived;
    for (const MarkerHolder &holder : m_document.openElsewhere()) {
        now << holderKey(holder);
        if (!m_knownHolders.contains(holderKey(holder)))
            //: %1: a computer's host name; %2: a login name.
            arrived << tr("workstation %1 (user %2)").arg(holder.host, holder.user);
    }
    m_knownHolders = now;
    if (!arrived.isEmpty())
        //: %1: the results file; %2: one or more "workstation ... (user ...)" joined by " and on ".
        emit notice(tr("%1 is now open on %2 as well")
                        .arg(lowerAsciiLetters(m_fileName), arrived.join(tr(" and on "))));
}

UserDialogs::Answer ResultsCommands::askAboutVanished(int vanished, int baseCount, bool restoring)
{
    UserDialogs::instance().beep();
    //: %4 and %5 are the texts below ("on which the unsaved changes were made" ...); Yes, No and Cancel
    //: are the message box's buttons.
    return UserDialogs::instance().warningYesNoCancel(
        m_window, tr("Warning"),
        tr("The results file %1 on disk no longer holds %2 of the %3 records %4. Another program may "
           "have emptied, replaced or cut off the file.\n\n"
           "Keep them? Yes keeps these records: they are saved with the file. No takes them as "
           "deleted elsewhere: they leave the list. Cancel %5.")
            .arg(m_fileName, QString::number(vanished), QString::number(baseCount),
                 restoring ? tr("on which the unsaved changes were made")
                           : tr("it held when it was opened or last saved here"),
                 restoring ? tr("restores nothing now; the changes are offered again at the next "
                                "start")
                           : tr("saves nothing now")));
}

QString ResultsCommands::pathOf(const QString &name) const
{
    return QDir(m_workDir).filePath(name);
}

int ResultsCommands::highlightedRow() const
{
    return m_grid->selectedRow();
}

void ResultsCommands::showFileError(const FileError &error)
{
    UserDialogs::instance().error(m_window, QString::fromLatin1(ProgramTitle), error.message());
}

UserDialogs::FileDialogOptions ResultsCommands::fileDialog(const QString &title, const QString &lastName) const
{
    UserDialogs::FileDialogOptions options;
    options.title = title;
    options.filter = tr("Corvale Results Files (*.cvr)");
    options.defaultSuffix = QStringLiteral("cvr");
    options.initialName = lastName;
    return options;
}

void ResultsCommands::load(const QString &fileName)
{
    ResultsDocument::Opened opened;
    {
        BusyCursor busy;
        m_fileName = fileName;
        emit fileNameChanged(fileName);
        opened = m_document.load(pathOf(fileName));
        m_grid->selectRow(m_document.count() - 1);
        m_hooks.showPage(Page::Results);
    }

    if (opened.load.error.isError())
        showFileError(opened.load.error);
    if (!opened.load.notices.isEmpty()) {
        UserDialogs::instance().warning(
            m_window, QString::fromLatin1(ProgramTitle),
            tr("Notes on reading the results file %1:\n\n").arg(fileName)
                + opened.load.notices.join(QLatin1Char('\n'))
                + tr("\n\nNothing in the file is lost: what the list does not show is kept and saved "
                     "as it is; only a record that is replaced or deleted gives it up."));
    }
    m_knownHolders.clear();
    for (const MarkerHolder &holder : opened.openElsewhere)
        m_knownHolders << holderKey(holder);
    if (!opened.openElsewhere.empty())
        tellWhoHasItOpen(opened.openElsewhere);
    offerRecovery();
}

void ResultsCommands::tellAboutOtherJournals()
{
    const QStringList files = RecoveryJournal::filesLeftBehind(m_document.canonicalPath());
    if (files.isEmpty())
        return;
    QStringList names;
    for (const QString &file : files)
        names << QDir::toNativeSeparators(file);
    UserDialogs::instance().information(
        m_window, QString::fromLatin1(ProgramTitle),
        tr("Corvale 2009 ended without saving its changes to %1:\n\n%2\n\nOpen %3 (File, Open) to "
           "restore them.")
            .arg(files.size() == 1 ? tr("another results file") : tr("other results files"),
                 names.join(QLatin1Char('\n')),
                 files.size() == 1 ? tr("it") : tr("each")));
}

void ResultsCommands::tellWhoHasItOpen(const std::vector<MarkerHolder> &holders)
{
    QStringList where;
    for (const MarkerHolder &holder : holders)
        where << tr("workstation %1 (user %2, %3, since %4)")
                     .arg(holder.host, holder.user, holder.program, localTime(holder.since));
    UserDialogs::instance().information(
        m_window, QString::fromLatin1(ProgramTitle),
        tr("The results file %1 is open on %2 as well.\n\n"
           "It is opened here too. Each Save merges the records of all of them: none is lost.")
            .arg(m_fileName, where.join(tr(" and on "))));
}

void ResultsCommands::offerRecovery()
{
    for (const QString &journal : m_document.recoverableJournals()) {
        QString why;
        std::optional<RecoveryJournal::Contents> contents = RecoveryJournal::read(journal, &why);
        if (!contents) {
            UserDialogs::instance().warning(
                m_window, QString::fromLatin1(ProgramTitle),
                tr("Unsaved changes to the results file %1 were left by a program that ended "
                   "unexpectedly, but they cannot be read (%2).\n\nThey are kept in %3.")
                    .arg(m_fileName, why, QDir::toNativeSeparators(RecoveryJournal::setAside(journal))));
            continue;
        }
        // Written to the file before the program ended: nothing to ask.
        if (m_document.alreadySaved(*contents)) {
            RecoveryJournal::Claim(journal).removeJournal();
            continue;
        }
        m_document.resolveBase(*contents);
        QString ignored;
        const std::vector<ResultsRecord> recovered = RecoveryJournal::replay(*contents, &ignored);
        // Without the journal's copy of the file, what the changes come to
        // is told against the file as it is.
        const RecoveryJournal::Summary summary =
            RecoveryJournal::summarize(contents->baseKnown ? contents->base : m_document.records(), recovered);
        if (summary.added == 0 && summary.removed == 0 && !summary.reordered) {
            if (contents->damage.isEmpty()) {
                RecoveryJournal::Claim(journal).removeJournal();
            } else {
                UserDialogs::instance().warning(
                    m_window, QString::fromLatin1(ProgramTitle),
                    tr("Unsaved changes to the results file %1 were left by a program that ended "
                       "unexpectedly, but they cannot be read (%2).\n\nThey are kept in %3.")
                        .arg(m_fileName, contents->damage,
                             QDir::toNativeSeparators(RecoveryJournal::setAside(journal))));
            }
            continue;
        }
        QStringList what;
        if (summary.added)
            what << tr("%1 added").arg(records(summary.added));
        if (summary.removed)
            what << tr("%1 deleted or replaced").arg(records(summary.removed));
        if (summary.reordered)
            what << tr("the order of the records changed");
        const QString text =
            tr("Corvale 2009 ended without saving its changes to the results file %1 "
               "(changes begun %2): %3.\n\n"
               "Restore them? Yes brings them back as unsaved changes, to be saved as usual. "
               "No discards them. Cancel keeps them for the next start.")
                .arg(m_fileName, localTime(contents->started), what.join(QStringLiteral(", ")));
        const UserDialogs::Answer answer =
            UserDialogs::instance().question(m_window, tr("Restore Unsaved Changes"), text);
        if (answer == UserDialogs::Answer::No) {
            RecoveryJournal::Claim claim(journal);
            claim.removeJournal();
            continue;
        }
        if (answer != UserDialogs::Answer::Yes)
            continue;
        ResultsDocument::Restored restored;
        {
            BusyCursor busy;
            restored = m_document.restore(journal);
            m_grid->selectRow(m_document.count() - 1);
        }
        if (restored.needsDecision) {
            const UserDialogs::Answer keep = askAboutVanished(restored.vanished, restored.baseCount, true);
            if (keep == UserDialogs::Answer::Cancel)
                continue;
            BusyCursor busy;
            restored = m_document.restore(journal, keep == UserDialogs::Answer::Yes ? ResultsDocument::Vanished::Keep
                                                                                   : ResultsDocument::Vanished::Delete);
            m_grid->selectRow(m_document.count() - 1);
        }
        if (!restored.restored && restored.keptAs.isEmpty() && !QFileInfo::exists(journal)) {
            UserDialogs::instance().information(
                m_window, QString::fromLatin1(ProgramTitle),
                tr("The unsaved changes to %1 were restored by another copy of the program; save "
                   "them there.")
                    .arg(m_fileName));
        } else if (!restored.problem.isEmpty()) {
            UserDialogs::instance().warning(
                m_window, QString::fromLatin1(ProgramTitle),
                restored.restored
                    ? tr("Not all of the unsaved changes to %1 could be restored: %2. What could be "
                         "read is back; the journal is kept in %3.")
                          .arg(m_fileName, restored.problem, QDir::toNativeSeparators(restored.keptAs))
                    : tr("The unsaved changes to %1 could not be restored: %2. The journal is kept "
                         "in %3.")
                          .arg(m_fileName, restored.problem,
                               QDir::toNativeSeparators(restored.keptAs.isEmpty() ? journal : restored.keptAs)));
        }
    }
}

void ResultsCommands::tellDone(archive::Action action, const std::optional<ResultsRecord> &record,
                               const std::optional<ResultsRecord> &previous)
{
    if (m_hooks.done)
        m_hooks.done(action, record, previous);
}

bool ResultsCommands::askToSaveChanges()
{
    if (!m_document.hasUnsavedChanges())
        return true;
    UserDialogs::instance().beep();
    const UserDialogs::Answer answer = UserDialogs::instance().warningYesNoCancel(
        m_window, tr("Warning"), tr("Save changes to results file ") + m_fileName + QLatin1Char('?'));
    if (answer == UserDialogs::Answer::Yes)
        return save();
    if (answer == UserDialogs::Answer::No) {
        m_document.discardChanges();
        return true;
    }
    return false;
}

void ResultsCommands::newFile()
{
    if (!askToSaveChanges())
        return;
    const QString chosen =
        UserDialogs::instance().saveFileName(m_window, fileDialog(tr("New Results File"), m_lastSaveName));
    if (chosen.isEmpty())
        return;
    m_lastSaveName = chosen;
    // The dialog has asked before an existing file is replaced; it is kept
    // beside as NAME.bak. A file that cannot be kept stays open as it is.
    FileError error;
    keepAsBackup(pathOf(chosen), BackupMode::Move, &error);
    if (error.isError()) {
        showFileError(error);
        return;
    }
    load(chosen);
}

void ResultsCommands::open()
{
    if (!askToSaveChanges())
        return;
    const QString chosen =
        UserDialogs::instance().openFileName(m_window, fileDialog(tr("Open Results File"), m_lastOpenName));
    if (chosen.isEmpty())
        return;
    m_lastOpenName = chosen;
    load(chosen);
}

bool ResultsCommands::save()
{
    // The record on show stays highlighted when others' records come in.
    const int row = highlightedRow();
    const bool changedHere = m_document.hasUnsavedChanges();
    const QByteArray highlighted = row >= 0 ? m_document.record(row).line() : QByteArray();
    int highlightedFromEnd = 0;
    for (int i = m_document.count() - 1; row >= 0 && i > row; --i)
        highlightedFromEnd += m_document.record(i).line() == highlighted ? 1 : 0;
    ResultsDocument::Saved saved;
    {
        BusyCursor busy;
        saved = m_document.save();
    }
    if (saved.needsDecision) {
        const UserDialogs::Answer keep = askAboutVanished(saved.vanished, saved.baseCount, false);
        if (keep == UserDialogs::Answer::Cancel)
            return false;
        BusyCursor busy;
        saved = m_document.save(keep == UserDialogs::Answer::Yes ? ResultsDocument::Vanished::Keep
                                                                 : ResultsDocument::Vanished::Delete);
    }
    if (saved.error.isError()) {
        // The file on disk is as it was; the records stay here, unsaved.
        showFileError(saved.error);
        return false;
    }
    tellDone(archive::Action::Save);
    noticeNewHolders();
    if (saved.merged) {
        // Of equal records, the one with as many equal ones after it.
        int select = m_document.count() - 1;
        int skip = highlightedFromEnd;
        for (int i = m_document.count() - 1; row >= 0 && i >= 0; --i) {
            if (m_document.record(i).line() == highlighted && skip-- == 0) {
                select = i;
                break;
            }
        }
        m_grid->selectRow(select);
        tellAboutMerge(saved, changedHere);
    }
    return true;
}

void ResultsCommands::tellAboutMerge(const ResultsDocument::Saved &saved, bool changedHere)
{
    if (saved.fromElsewhere == 0 && saved.goneElsewhere == 0)
        return;
    QStringList lines;
    lines << (changedHere ? tr("The results file %1 had been changed elsewhere since it was opened or "
                               "saved here. Both sets of changes are saved.")
                          : tr("The results file %1 had been changed elsewhere since it was opened or "
                               "saved here. The list now shows those changes."))
                 .arg(m_fileName)
          << QString();
    if (saved.fromElsewhere > 0)
        lines << (saved.fromElsewhere == 1
                      ? tr("1 record from elsewhere is now in the list.")
                      : tr("%n records from elsewhere are now in the list.", nullptr, saved.fromElsewhere));
    if (saved.goneElsewhere > 0)
        lines << (saved.goneElsewhere == 1
                      ? tr("1 record deleted or replaced elsewhere is no longer in the list.")
                      : tr("%n records deleted or replaced elsewhere are no longer in the list.", nullptr,
                           saved.goneElsewhere));
    if (saved.changedOnBothSides > 0)
        lines << (saved.changedOnBothSides == 1
                      ? tr("1 record replaced here had also been replaced or deleted elsewhere: every version "
                           "of them is kept, side by side.")
                      : tr("%n records replaced here had also been replaced or deleted elsewhere: every version "
                           "of them is kept, side by side.",
                           nullptr, saved.changedOnBothSides));
    lines << QString() << tr("The list now shows the file as saved: %1.").arg(records(m_document.count()));
    UserDialogs::instance().information(m_window, QString::fromLatin1(ProgramTitle), lines.join(QLatin1Char('\n')));
}

void ResultsCommands::saveAs()
{
    const QString chosen =
        UserDialogs::instance().saveFileName(m_window, fileDialog(tr("Save As"), m_lastSaveName));
    if (chosen.isEmpty())
        return;
    m_lastSaveName = chosen;
    m_fileName = chosen;
    emit fileNameChanged(chosen);
    // The same file, by whatever name: an ordinary save.
    if (platform::canonicalPath(pathOf(chosen)) == m_document.canonicalPath()) {
        save();
        return;
    }
    ResultsDocument::Saved saved;
    {
        BusyCursor busy;
        saved = m_document.saveAs(pathOf(chosen));
    }
    if (saved.error.isError()) {
        showFileError(saved.error);
        return;
    }
    tellDone(archive::Action::Save);
    if (!saved.keptCopy.isEmpty()) {
        UserDialogs::instance().information(
            m_window, QString::fromLatin1(ProgramTitle),
            tr("The file %1 that was there before is kept as %2.")
                .arg(chosen, QDir::toNativeSeparators(saved.keptCopy)));
    }
}

void ResultsCommands::exportRecords()
{
    UserDialogs::ExportChoice choice = m_lastExport;
    if (!UserDialogs::instance().chooseExport(m_window, &choice))
        return;
    m_lastExport = choice;

    UserDialogs::FileDialogOptions options;
    options.title = tr("Export");
    switch (choice.format) {
    case resultsexport::Format::Csv:
    case resultsexport::Format::CsvSpreadsheet:
        options.filter = tr("CSV Files (*.csv)");
        break;
    case resultsexport::Format::Hl7:
        options.filter = tr("HL7 Messages (*.hl7)");
        break;
    case resultsexport::Format::Fhir:
        options.filter = tr("FHIR JSON Files (*.json)");
        break;
    }
    options.defaultSuffix = resultsexport::formatSuffix(choice.format);
    const QString lastBase = m_lastExportName.isEmpty() ? QFileInfo(m_fileName).completeBaseName()
                                                        : QFileInfo(m_lastExportName).completeBaseName();
    options.initialName = lastBase + QLatin1Char('.') + options.defaultSuffix;
    const QString chosen = UserDialogs::instance().saveFileName(m_window, options);
    if (chosen.isEmpty())
        return;
    m_lastExportName = chosen;

    resultsexport::Options exportOptions;
    exportOptions.format = choice.format;
    exportOptions.from = choice.from;
    exportOptions.to = choice.to;
    exportOptions.today = QDate::currentDate();
    exportOptions.localeDateSeparator = dateformat::localeDateSeparator();
    exportOptions.created = QDateTime::currentDateTime();
    organismcodes::CodeBook codes(m_workDir);
    exportOptions.codes = &codes;
    FileError failure;
    resultsexport::Outcome outcome;
    {
        BusyCursor busy;
        outcome = resultsexport::exportRecords(m_document.records(), exportOptions);
        failure = writeFileAtomically(pathOf(chosen), outcome.data);
    }
    if (failure.isError()) {
        showFileError(failure);
        return;
    }
    QString text = tr("Records exported: %1 of %2.\nFile: %3")
                       .arg(outcome.exported)
                       .arg(outcome.records)
                       .arg(QDir::toNativeSeparators(chosen));
    if (outcome.outsideRange > 0)
        text += tr("\n\nLeft out, dated outside the chosen range: %1.").arg(outcome.outsideRange);
    if (outcome.unreadableDates > 0)
        text += tr("\n\nExported with a date that cannot be read, marked as such: %1.")
                    .arg(outcome.unreadableDates);
    if (outcome.futureDates > 0)
        text += tr("\n\nDated after today, exported with the date as written and marked: %1.")
                    .arg(outcome.futureDates);
    if (outcome.replacedCharacters > 0)
        text += tr("\n\nCharacters FHIR cannot hold (control characters, blanks other than the space), "
                   "exported as spaces: %1.")
                    .arg(outcome.replacedCharacters);
    UserDialogs::instance().information(m_window, QString::fromLatin1(ProgramTitle), text);
}

bool ResultsCommands::confirm(const QString &question)
{
    return UserDialogs::instance().question(m_window, tr("Confirm"), question) == UserDialogs::Answer::Yes;
}

bool ResultsCommands::confirmOnResultsPage(const QString &question)
{
    const Page page = m_hooks.currentPage();
    m_hooks.showPage(Page::Results);
    if (confirm(question))
        return true;
    m_hooks.showPage(page);
    return false;
}

std::optional<ResultsRecord> ResultsCommands::buildRecord()
{
    if (m_hooks.refuseDetails && m_hooks.refuseDetails())
        return std::nullopt;
    const QStringList fields = m_hooks.recordFields();
    const int accNumLength = m_hooks.accNumLength ? m_hooks.accNumLength() : 10;
    if (const std::optional<RecordOverflow> overflow = recordOverflow(fields, accNumLength)) {
        UserDialogs::instance().beep();
        UserDialogs::instance().warning(
            m_window, QString::fromLatin1(ProgramTitle),
            tr("The record cannot be kept: its line in the results file would be %1 characters long, "
               "and a line holds %2.\n\n%3 is %4 characters long; it takes %5. Shorten it, then try "
               "again.")
                .arg(overflow->lineCharacters)
                .arg(ResultsRecord::ShownCharacters)
                .arg(m_hooks.fieldCaption(overflow->field))
                .arg(overflow->characters)
                .arg(overflow->limit));
        return std::nullopt;
    }
    if (fields.value(PreferredOrganismIdField).isEmpty() && m_hooks.whyNoOrganism) {
        const QString why = m_hooks.whyNoOrganism();
        if (!why.isEmpty()
            && !UserDialogs::instance().confirmDefaultNo(
                m_window, tr("Confirm"),
                tr("%1 The record would name no organism.\n\nKeep the record without an organism?")
                    .arg(why)))
            return std::nullopt;
    }
    return ResultsRecord::fromFields(fields);
}

bool ResultsCommands::refuseWithoutHighlight()
{
    if (highlightedRow() >= 0)
        return false;
    UserDialogs::instance().beep();
    return true;
}

void ResultsCommands::append()
{
    const std::optional<ResultsRecord> record = buildRecord();
    if (!record)
        return;
    const Page page = m_hooks.currentPage();
    const int selected = highlightedRow();
    m_hooks.showPage(Page::Results);
    m_grid->selectRow(m_document.count() - 1);
    if (!confirm(tr("Append new record at end of file?"))) {
        m_grid->selectRow(selected);
        m_hooks.showPage(page);
        return;
    }
    m_document.append(*record);
    m_grid->selectRow(m_document.count() - 1);
    tellDone(archive::Action::Append, record);
}

void ResultsCommands::insert()
{
    if (refuseWithoutHighlight())
        return;
    const std::optional<ResultsRecord> record = buildRecord();
    if (!record || !confirmOnResultsPage(tr("Insert new record before selected record?")))
        return;
    const int row = highlightedRow();
    if (row < 0)
        return;
    m_document.insert(row, *record);
    m_grid->selectRow(row);
    tellDone(archive::Action::Insert, record);
}

void ResultsCommands::replace()
{
    if (refuseWithoutHighlight())
        return;
    const std::optional<ResultsRecord> record = buildRecord();
    if (!record || !confirmOnResultsPage(tr("Replace selected record with new record?")))
        return;
    const int row = highlightedRow();
    if (row < 0)
        return;
    const ResultsRecord previous = m_document.record(row);
    m_document.replace(row, *record);
    m_grid->selectRow(row);
    tellDone(archive::Action::Replace, record, previous);
}

void ResultsCommands::remove()
{
    if (refuseWithoutHighlight())
        return;
    if (!confirmOnResultsPage(tr("Delete selected record?")))
        return;
    const int row = highlightedRow();
    if (row < 0)
        return;
    const ResultsRecord previous = m_document.record(row);
    m_document.remove(row);
    m_grid->selectRow(qMin(row, m_document.count() - 1));
    tellDone(archive::Action::Delete, previous, previous);
}

void ResultsCommands::sort(TSortForm *dialog)
{
    const Page page = m_hooks.currentPage();
    m_hooks.showPage(Page::Results);
    if (dialog->exec() != QDialog::Accepted)
        m_hooks.showPage(page);
}

void ResultsCommands::rowMoved(int from, int to)
{
    m_document.move(from, to);
    m_grid->selectRow(to);
}
