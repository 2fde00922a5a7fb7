#include "engine/results/recoveryjournal.h"

#include "engine/shared/statefolder.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSysInfo>

#include <cerrno>
#include <cstring>

#include <sys/file.h>
#include <unistd.h>

namespace {

const QByteArray kMagic = "CORVALE RECOVERY 1";

bool lockExclusive(QFile &file)
{
    return ::flock(file.handle(), LOCK_EX | LOCK_NB) == 0;
}

QString absolute(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QByteArray b64(const QByteArray &bytes)
{
    return bytes.toBase64();
}

bool unb64(const QByteArray &text, QByteArray *bytes)
{
    const auto result = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return false;
    *bytes = *result;
    return true;
}

QByteArray changeText(const RecoveryJournal::Change &change)
{
    QByteArray text(1, char(change.kind));
    switch (change.kind) {
    case RecoveryJournal::Kind::Append:
        text += ' ' + b64(change.line);
        break;
    case RecoveryJournal::Kind::Insert:
    case RecoveryJournal::Kind::Replace:
        text += ' ' + QByteArray::number(change.row) + ' ' + b64(change.line);
        break;
    case RecoveryJournal::Kind::Remove:
        text += ' ' + QByteArray::number(change.row);
        break;
    case RecoveryJournal::Kind::Move:
        text += ' ' + QByteArray::number(change.row) + ' ' + QByteArray::number(change.to);
        break;
    case RecoveryJournal::Kind::Reorder: {
        QByteArrayList numbers;
        for (const int index : change.order)
            numbers << QByteArray::number(index);
        text += ' ' + numbers.join(',');
        break;
    }
    case RecoveryJournal::Kind::Snapshot:
        text += ' ' + QByteArray::number(qsizetype(change.lines.size()));
        for (const QByteArray &line : change.lines)
            text += '\n' + b64(line);
        break;
    case RecoveryJournal::Kind::Saving:
        text += ' ' + change.line.toHex();
        break;
    case RecoveryJournal::Kind::Saved:
    case RecoveryJournal::Kind::SaveFailed:
        text += ' ';
        break;
    }
    return text + '\n';
}

bool syncFile(QFile &file)
{
    return file.flush() && ::fdatasync(file.handle()) == 0;
}

} // namespace

QString recoveryKey(const QString &resultsPath)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(absolute(resultsPath).toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

RecoveryJournal::RecoveryJournal() = default;

RecoveryJournal::~RecoveryJournal()
{
    close();
}

QString RecoveryJournal::folder()
{
    return stateFolder(QStringLiteral("recovery"));
}

QString RecoveryJournal::besideFolder(const QString &resultsPath)
{
    return QDir(QFileInfo(resultsPath).absolutePath()).filePath(QStringLiteral(".corvale-recovery"));
}

namespace {

// Journals of `resultsPath` written on this workstation start so.
QString journalPrefix(const QString &resultsPath)
{
    return recoveryKey(resultsPath) + QLatin1Char('-') + QSysInfo::machineHostName() + QLatin1Char('-');
}

} // namespace

bool RecoveryJournal::isOpen() const
{
    return m_file != nullptr;
}

bool RecoveryJournal::start(const QString &resultsPath, const resultsfile::DiskIdentity &identity,
                            const std::vector<ResultsRecord> &base, const QByteArray &trailer, QString *why)
{
    remove();
    const QString name = QStringLiteral("%1%2-%3.journal")
                             .arg(journalPrefix(resultsPath))
                             .arg(QCoreApplication::applicationPid())
                             .arg(QDateTime::currentMSecsSinceEpoch());
    QStringList tried;
    for (QString dir : {folder(), besideFolder(resultsPath)}) {
        if (dir.isEmpty())
            continue;
        if (QDir().mkpath(dir))
            QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_path = QDir(dir).filePath(name);
        m_file = std::make_unique<QFile>(m_path);
        if (m_file->open(QIODevice::ReadWrite | QIODevice::Truncate) && lockExclusive(*m_file))
            break;
        tried << QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(m_path), m_file->errorString());
        m_file.reset();
        QFile::remove(m_path);
        m_path.clear();
    }
    if (!m_file) {
        *why = tried.isEmpty() ? QStringLiteral("no folder for it can be made") : tried.join(QStringLiteral("; "));
        return false;
    }
    QByteArray header = kMagic + '\n';
    header += "path " + b64(absolute(resultsPath).toUtf8()) + '\n';
    header += "started " + QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toLatin1() + '\n';
    header += "disk " + QByteArray(identity.exists ? "1" : "0") + ' ' + QByteArray::number(identity.size) + ' '
              + (identity.sha256.isEmpty() ? QByteArray("-") : identity.sha256.toHex()) + '\n';
    header += "trailer " + (trailer.isEmpty() ? QByteArray("-") : b64(trailer)) + '\n';
    header += "base " + QByteArray::number(qsizetype(base.size())) + '\n';
    for (const ResultsRecord &record : base)
        header += b64(record.line()) + '\n';
    header += "changes\n";
    if (m_file->write(header) != header.size() || !syncFile(*m_file)) {
        *why = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(m_path), m_file->errorString());
        remove();
        return false;
    }
    return true;
}

bool RecoveryJournal::write(const Change &change, QString *why)
{
    if (!m_file)
        return false;
    const QByteArray text = changeText(change);
    if (m_file->write(text) != text.size() || !syncFile(*m_file)) {
        *why = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(m_path), m_file->errorString());
        return false;
    }
    return true;
}

void RecoveryJournal::remove()
{
    if (m_file) {
        m_file->close();
        m_file.reset();
        QFile::remove(m_path);
    }
    m_path.clear();
}

void RecoveryJournal::close()
{
    m_file.reset();
    m_path.clear();
}

std::vector<QString> RecoveryJournal::leftBehind(const QString &resultsPath)
{
    std::vector<QString> found;
    for (const QString &dir : {folder(), besideFolder(resultsPath)}) {
        if (dir.isEmpty() || !QFileInfo(dir).isDir())
            continue;
        const QFileInfoList entries = QDir(dir).entryInfoList({journalPrefix(resultsPath) + QStringLiteral("*.journal")},
                                                             QDir::Files | QDir::Hidden, QDir::Time | QDir::Reversed);
        for (const QFileInfo &entry : entries) {
            QFile file(entry.absoluteFilePath());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            // Held: its program still runs.
            if (::flock(file.handle(), LOCK_EX | LOCK_NB) != 0)
                continue;
            ::flock(file.handle(), LOCK_UN);
            found.push_back(entry.absoluteFilePath());
        }
    }
    return found;
}

QStringList RecoveryJournal::filesLeftBehind(const QString &resultsPath)
{
    QStringList files;
    const QString dir = folder();
    if (dir.isEmpty())
        return files;
    const QString host = QLatin1Char('-') + QSysInfo::machineHostName() + QLatin1Char('-');
    const QString own = recoveryKey(resultsPath);
    for (const QFileInfo &entry : QDir(dir).entryInfoList({QStringLiteral("*.journal")}, QDir::Files)) {
        const QString name = entry.fileName();
        if (name.startsWith(own) || name.mid(16, host.size()) != host)
            continue;
        QFile file(entry.absoluteFilePath());
        if (!file.open(QIODevice::ReadOnly) || ::flock(file.handle(), LOCK_EX | LOCK_NB) != 0)
            continue;
        ::flock(file.handle(), LOCK_UN);
        // The header's second line names the file.
        file.readLine();
        const QByteArray line = file.readLine().trimmed();
        QByteArray path;
        if (line.startsWith("path ") && unb64(line.mid(5), &path) && !files.contains(QString::fromUtf8(path)))
            files << QString::fromUtf8(path);
    }
    return files;
}

std::optional<RecoveryJournal::Contents> RecoveryJournal::read(const QString &journalPath, QString *why)
{
    QFile file(journalPath);
    if (!file.open(QIODevice::ReadOnly)) {
        *why = file.errorString();
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    // Only whole lines count: a crash while writing leaves a part of one.
    const qsizetype lastEnd = bytes.lastIndexOf('\n');
    const QList<QByteArray> lines = bytes.left(lastEnd + 1).split('\n');
    qsizetype at = 0;
    auto next = [&](QByteArray *line) {
        if (at + 1 >= lines.size()) // the split leaves an empty last piece
            return false;
        *line = lines[at++];
        return true;
    };
    auto fail = [&](const QString &text) {
        *why = text;
        return std::nullopt;
    };

    Contents contents;
    QByteArray line;
    if (!next(&line) || line != kMagic)
        return fail(QStringLiteral("it is not a recovery journal of this program"));
    QByteArray path;
    if (!next(&line) || !line.startsWith("path ") || !unb64(line.mid(5), &path))
        return fail(QStringLiteral("its header is incomplete"));
    contents.resultsPath = QString::fromUtf8(path);
    if (!next(&line) || !line.startsWith("started "))
        return fail(QStringLiteral("its header is incomplete"));
    contents.started = QDateTime::fromString(QString::fromLatin1(line.mid(8)), Qt::ISODateWithMs);
    if (!next(&line) || !line.startsWith("disk "))
        return fail(QStringLiteral("its header is incomplete"));
    const QList<QByteArray> disk = line.mid(5).split(' ');
    if (disk.size() != 3)
        return fail(QStringLiteral("its header is incomplete"));
    contents.identity.exists = disk[0] == "1";
    contents.identity.size = disk[1].toLongLong();
    if (disk[2] != "-")
        contents.identity.sha256 = QByteArray::fromHex(disk[2]);
    if (!next(&line) || !line.startsWith("trailer "))
        return fail(QStringLiteral("its header is incomplete"));
    // What follows the records in the file begins with its Ctrl-Z.
    if (line.mid(8) != "-" && (!unb64(line.mid(8), &contents.trailer) || !contents.trailer.startsWith('\x1a')))
        return fail(QStringLiteral("its header is damaged"));
    if (!next(&line) || !line.startsWith("base "))
        return fail(QStringLiteral("its header is incomplete"));
    bool ok = false;
    const qsizetype baseCount = line.mid(5).toLongLong(&ok);
    if (!ok || baseCount < 0)
        return fail(QStringLiteral("its header is damaged"));
    contents.base.reserve(size_t(baseCount));
    for (qsizetype i = 0; i < baseCount; ++i) {
        QByteArray record;
        if (!next(&line) || !unb64(line, &record))
            return fail(QStringLiteral("its copy of the file is incomplete"));
        // A record the file could not keep as one line was not written by
        // this program.
        if (!resultsfile::isWholeLine(record))
            return fail(QStringLiteral("its copy of the file is damaged (record %1)").arg(i + 1));
        contents.base.push_back(ResultsRecord::fromLine(record));
    }
    if (!next(&line) || line != "changes")
        return fail(QStringLiteral("its copy of the file is incomplete"));

    while (next(&line)) {
        Change change;
        if (line.isEmpty()) {
            contents.damage = QStringLiteral("an empty line follows change %1").arg(contents.changes.size());
            break;
        }
        change.kind = Kind(line.at(0));
        const QList<QByteArray> parts = line.mid(2).split(' ');
        auto number = [&](int index, int *value) {
            bool good = false;
            *value = index < parts.size() ? parts[index].toInt(&good) : 0;
            return good;
        };
        bool good = line.size() >= 2 && line.at(1) == ' ';
        switch (change.kind) {
        case Kind::Append:
            good = good && parts.size() == 1 && unb64(parts[0], &change.line) && resultsfile::isWholeLine(change.line);
            break;
        case Kind::Insert:
        case Kind::Replace:
            good = good && parts.size() == 2 && number(0, &change.row) && unb64(parts[1], &change.line)
                   && resultsfile::isWholeLine(change.line);
            break;
        case Kind::Remove:
            good = good && parts.size() == 1 && number(0, &change.row);
            break;
        case Kind::Move:
            good = good && parts.size() == 2 && number(0, &change.row) && number(1, &change.to);
            break;
        case Kind::Reorder:
            if (good && parts.size() == 1 && !parts[0].isEmpty()) {
                for (const QByteArray &index : parts[0].split(',')) {
                    bool isNumber = false;
                    change.order.push_back(index.toInt(&isNumber));
                    good = good && isNumber;
                }
            } else if (!(good && parts.size() == 1 && parts[0].isEmpty())) {
                good = false;
            }
            break;
        case Kind::Saving:
            change.line = QByteArray::fromHex(parts.value(0));
            good = good && parts.size() == 1 && change.line.size() == 32;
            break;
        case Kind::Saved:
        case Kind::SaveFailed:
            break;
        case Kind::Snapshot: {
            int count = 0;
            good = good && parts.size() == 1 && number(0, &count) && count >= 0;
            for (int i = 0; good && i < count; ++i) {
                QByteArray record;
                QByteArray text;
                good = next(&text) && unb64(text, &record) && resultsfile::isWholeLine(record);
                change.lines.push_back(record);
            }
            break;
        }
        default:
            good = false;
            break;
        }
        if (!good) {
            contents.damage = QStringLiteral("change %1 cannot be read").arg(contents.changes.size() + 1);
            break;
        }
        contents.changes.push_back(std::move(change));
    }
    if (contents.damage.isEmpty() && lastEnd + 1 < bytes.size())
        contents.damage = QStringLiteral("the change after change %1 was cut off while it was being written")
                              .arg(contents.changes.size());
    return contents;
}

QByteArray RecoveryJournal::pendingSave(const Contents &contents)
{
    if (contents.changes.empty() || contents.changes.back().kind != Kind::Saving)
        return QByteArray();
    return contents.changes.back().line;
}

bool RecoveryJournal::saved(const Contents &contents)
{
    return !contents.changes.empty() && contents.changes.back().kind == Kind::Saved;
}

RecoveryJournal::Summary RecoveryJournal::summarize(const std::vector<ResultsRecord> &base,
                                                   const std::vector<ResultsRecord> &records)
{
    Summary summary;
    QHash<QByteArray, int> count;
    for (const ResultsRecord &record : base)
        ++count[record.line()];
    for (const ResultsRecord &record : records)
        --count[record.line()];
    for (const int difference : std::as_const(count)) {
        if (difference > 0)
            summary.removed += difference;
        else
            summary.added -= difference;
    }
    // The order of the records both hold (of equal records, the first
    // copies).
    auto common = [&](const std::vector<ResultsRecord> &list, bool fromBase) {
        QHash<QByteArray, int> total;
        for (const ResultsRecord &record : list)
            ++total[record.line()];
        QHash<QByteArray, int> seen;
        std::vector<QByteArray> order;
        for (const ResultsRecord &record : list) {
            const int difference = count.value(record.line());
            const int surplus = fromBase ? std::max(difference, 0) : std::max(-difference, 0);
            if (seen[record.line()]++ < total.value(record.line()) - surplus)
                order.push_back(record.line());
        }
        return order;
    };
    summary.reordered = common(base, true) != common(records, false);
    return summary;
}

QString RecoveryJournal::setAside(const QString &journalPath)
{
    const QString kept = journalPath + QStringLiteral(".damaged");
    QFile::remove(kept);
    return QFile::rename(journalPath, kept) ? kept : journalPath;
}

std::vector<ResultsRecord> RecoveryJournal::replay(const Contents &contents, QString *why)
{
    std::vector<ResultsRecord> records = contents.base;
    int number = 0;
    for (const Change &change : contents.changes) {
        ++number;
        const int count = int(records.size());
        auto fits = [&](int row, int limit) { return row >= 0 && row < limit; };
        bool good = true;
        switch (change.kind) {
        case Kind::Append:
            records.push_back(ResultsRecord::fromLine(change.line));
            break;
        case Kind::Insert:
            good = fits(change.row, count + 1);
            if (good)
                records.insert(records.begin() + change.row, ResultsRecord::fromLine(change.line));
            break;
        case Kind::Replace:
            good = fits(change.row, count);
            if (good)
                records[size_t(change.row)] = ResultsRecord::fromLine(change.line);
            break;
        case Kind::Remove:
            good = fits(change.row, count);
            if (good)
                records.erase(records.begin() + change.row);
            break;
        case Kind::Move:
            good = fits(change.row, count) && fits(change.to, count);
            if (good) {
                ResultsRecord moving = records[size_t(change.row)];
                records.erase(records.begin() + change.row);
                records.insert(records.begin() + change.to, moving);
            }
            break;
        case Kind::Reorder: {
            good = int(change.order.size()) == count;
            std::vector<bool> used(size_t(count), false);
            for (const int index : change.order) {
                good = good && fits(index, count) && !used[size_t(index)];
                if (good)
                    used[size_t(index)] = true;
            }
            if (good) {
                std::vector<ResultsRecord> sorted;
                sorted.reserve(size_t(count));
                for (const int index : change.order)
                    sorted.push_back(records[size_t(index)]);
                records = std::move(sorted);
            }
            break;
        }
        case Kind::Snapshot:
            records.clear();
            for (const QByteArray &line : change.lines)
                records.push_back(ResultsRecord::fromLine(line));
            break;
        case Kind::Saving:
        case Kind::Saved:
        case Kind::SaveFailed:
            break;
        }
        if (!good) {
            *why = QStringLiteral("change %1 does not fit the records before it").arg(number);
            break;
        }
    }
    return records;
}

RecoveryJournal::Claim::Claim(const QString &journalPath) : m_path(journalPath), m_file(std::make_unique<QFile>(journalPath))
{
    m_held = m_file->open(QIODevice::ReadWrite) && lockExclusive(*m_file);
}

RecoveryJournal::Claim::~Claim() = default;

void RecoveryJournal::adopt(Claim &claim)
{
    remove();
    if (!claim.m_held)
        return;
    m_path = claim.m_path;
    m_file = std::move(claim.m_file);
    m_file->seek(m_file->size());
    claim.m_held = false;
}

void RecoveryJournal::Claim::removeJournal()
{
    if (m_held)
        QFile::remove(m_path);
    m_file.reset();
    m_held = false;
}
