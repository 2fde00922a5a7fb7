#include "engine/archive/archivehistory.h"

#include "engine/shared/linecodec.h"

#include <algorithm>

namespace archive {

namespace {

QString key(const QString &resultsPath, const QString &record)
{
    return resultsPath + QLatin1Char('\n') + record;
}

bool removeOne(std::deque<QString> &list, const QString &identity)
{
    const auto found = std::find(list.begin(), list.end(), identity);
    if (found == list.end())
        return false;
    list.erase(found);
    return true;
}

} // namespace

std::optional<QString> MemoryHoldings::take(const QString &resultsPath, const QString &record)
{
    auto inFile = m_byPathAndRecord.find(key(resultsPath, record));
    auto anywhere = m_byRecord.find(record);
    QString identity;
    if (inFile != m_byPathAndRecord.end() && !inFile->empty()) {
        identity = inFile->front();
        inFile->pop_front();
    } else if (anywhere != m_byRecord.end() && !anywhere->empty()) {
        identity = anywhere->front();
        // Held in another file: taken from there too.
        for (auto it = m_byPathAndRecord.begin(); it != m_byPathAndRecord.end(); ++it) {
            if (it.key().endsWith(QLatin1Char('\n') + record) && removeOne(*it, identity))
                break;
        }
    } else {
        return std::nullopt;
    }
    if (anywhere != m_byRecord.end())
        removeOne(*anywhere, identity);
    return identity;
}

void MemoryHoldings::hold(const QString &resultsPath, const QString &record, const QString &identity)
{
    m_byPathAndRecord[key(resultsPath, record)].push_back(identity);
    m_byRecord[record].push_back(identity);
}

std::optional<Version> versionOf(const Entry &entry, Holdings &holdings)
{
    Version made;
    made.sequence = entry.sequence;
    made.version.version = entry.id;
    const QString record = entry.record.join(QLatin1Char('\t'));
    switch (entry.action) {
    case Action::Append:
    case Action::Insert:
    case Action::Import:
        made.version.identity = entry.id;
        made.version.status = resultsexport::ResultStatus::Final;
        made.record = entry.record;
        holdings.hold(entry.resultsPath, record, entry.id);
        return made;
    case Action::Replace:
    case Action::Delete: {
        const QStringList &before = entry.previousRecord.isEmpty() ? entry.record : entry.previousRecord;
        const QString previous = before.join(QLatin1Char('\t'));
        // A record the archive never took in goes by its line, as a
        // results file's own export sends it.
        const std::optional<QString> held = holdings.take(entry.resultsPath, previous);
        made.version.identity = held ? *held
                                     : resultsexport::lineIdentities(
                                           {ResultsRecord::fromLine(linecodec::encodeNew(previous))})
                                           .front();
        if (entry.action == Action::Replace) {
            made.version.status = resultsexport::ResultStatus::Corrected;
            made.record = entry.record;
            holdings.hold(entry.resultsPath, record, made.version.identity);
        } else {
            made.version.status = resultsexport::ResultStatus::Withdrawn;
            made.record = before;
        }
        return made;
    }
    case Action::Save:
    case Action::ReportIssued:
        break;
    }
    return std::nullopt;
}

void History::add(const Entry &entry)
{
    std::optional<Version> made = versionOf(entry, m_holdings);
    if (!made)
        return;
    const auto found = m_index.constFind(made->version.identity);
    if (found == m_index.constEnd()) {
        m_index.insert(made->version.identity, m_versions.size());
        m_versions.push_back(std::move(*made));
    } else {
        m_versions[*found] = std::move(*made);
    }
}

std::vector<Version> History::current() const
{
    return m_versions;
}

} // namespace archive
