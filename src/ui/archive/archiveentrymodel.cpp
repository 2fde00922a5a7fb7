/*
 * Shows the entries of one search as a flat table. setEntries replaces the whole list inside a
 * model reset, so views rebuild every row, and data maps each Column to one field of the entry.
 * Rows and columns exist only under the root index. Entries that fail verification stay listed, in
 * red, with their problem as the tooltip.
 */
#include "ui/archive/archiveentrymodel.h"

#include "engine/results/resultsrecord.h"

#include <QColor>
#include <QDir>
#include <QLocale>

ArchiveEntryModel::ArchiveEntryModel(QObject *parent) : QAbstractTableModel(parent) {}

void ArchiveEntryModel::setEntries(std::vector<archive::Entry> entries)
{
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
}

void ArchiveEntryModel::clear()
{
    setEntries({});
}

int ArchiveEntryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

int ArchiveEntryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ArchiveEntryModel::data(const QModelIndex &index, int role) const
{
    // Rows at or beyond count are refused here, since entry() indexes the vector without a check.
    if (!index.isValid() || index.row() >= count())
        return {};
    const archive::Entry &e = entry(index.row());
    // An entry that does not verify is listed so that it is seen, marked.
    if (role == Qt::ForegroundRole)
        return e.verifies() ? QVariant() : QVariant(QColor(0xb0, 0x00, 0x00));
    if (role == Qt::ToolTipRole)
        return e.verifies() ? QVariant() : QVariant(e.problem);
    if (role != Qt::DisplayRole)
        return {};
    // ColumnCount is not a real column; it and any column outside the enum fall through to an
    // empty value.
    switch (Column(index.column())) {
    case Number:
        // The entry's number in the chain, as corvale-tool archive prints it.
        return QString::number(e.sequence);
    case When:
        // The workstation's time then, as the user there saw it.
        return QLocale().toString(e.timeUtc.toOffsetFromUtc(e.utcOffsetSeconds), QLocale::ShortFormat);
    case Action:
        return e.verifies() ? archive::actionName(e.action)
                            : tr("%1 (does not verify)").arg(archive::actionName(e.action));
    case Accession:
        return e.recordField(SpecNumField);
    case Name:
        return e.recordField(NameField);
    case Organism:
        // From the record when the entry has one, else from the entry's own fields; commandDone
        // leaves a save's entry without a record.
        return e.record.isEmpty() ? e.preferredOrganism : e.recordField(PreferredOrganismIdField);
    case System:
        return e.record.isEmpty() ? e.systemId : e.recordField(SysIdField);
    case User:
        return e.userName;
    case Workstation:
        return e.workstation;
    case ResultsFile:
        return QDir::toNativeSeparators(e.resultsPath);
    case ColumnCount:
        break;
    }
    return {};
}

QVariant ArchiveEntryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // The headings must stay in the order of Column; QT_TR_NOOP only marks them, and tr translates
    // at lookup.
    static const char *const headings[ColumnCount] = {
        QT_TR_NOOP("Entry"),  QT_TR_NOOP("Time"),   QT_TR_NOOP("Action"), QT_TR_NOOP("Acc. Number"),
        QT_TR_NOOP("Name"),   QT_TR_NOOP("Organism"), QT_TR_NOOP("System"), QT_TR_NOOP("User"),
        QT_TR_NOOP("Workstation"), QT_TR_NOOP("Results File")};
    // A section outside 0 to ColumnCount - 1 gives an empty value instead of reading past the
    // array.
    return section >= 0 && section < ColumnCount ? tr(headings[section]) : QVariant();
}
