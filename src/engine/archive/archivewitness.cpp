/*
 * Keeps, in a JSON file shared by the user's programs, one sighting per archive identity: the
 * furthest entry seen, its hash and when it was seen. It also checks a store's current head and
 * entry against such a sighting. Reads re-parse the file on every call. record takes a file lock,
 * re-reads, merges and rewrites the file atomically, so concurrent writers cannot lower a kept
 * sequence. Checkpoints carry the same fields as keyed text lines, and readCheckpoint turns them
 * back into a Sighting.
 */
#include "engine/archive/archivewitness.h"

#include "engine/shared/atomicfile.h"
#include "engine/shared/platform.h"
#include "engine/shared/savelock.h"
#include "engine/shared/statefolder.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace archive {

namespace {

// checkpointText writes this as the first line, and readCheckpoint refuses any text whose first
// line, trimmed, differs from it.
const char kCheckpointTitle[] = "Corvale archive checkpoint";

QString timeText(const QDateTime &time)
{
    // Converting to UTC first means times from any local zone are written comparably; lastAt
    // compares the parsed values.
    return time.toUTC().toString(Qt::ISODate);
}

QJsonObject toObject(const Sighting &seen)
{
    // The sequence is kept as a string because JSON numbers in Qt are doubles and would lose
    // precision for large qint64 values.
    return QJsonObject{{QStringLiteral("archive"), seen.archiveId},
                       {QStringLiteral("location"), seen.location},
                       {QStringLiteral("where"), seen.where},
                       {QStringLiteral("entry"), QString::number(seen.sequence)},
                       {QStringLiteral("hash"), seen.hash},
                       {QStringLiteral("time"), timeText(seen.timeUtc)}};
}

Sighting fromObject(const QJsonObject &object)
{
    Sighting seen;
    seen.archiveId = object.value(QStringLiteral("archive")).toString();
    seen.location = object.value(QStringLiteral("location")).toString();
    seen.where = object.value(QStringLiteral("where")).toString();
    // A missing or non-numeric "entry" gives 0, which compareWithSighting treats as nothing seen.
    seen.sequence = object.value(QStringLiteral("entry")).toString().toLongLong();
    seen.hash = object.value(QStringLiteral("hash")).toString();
    // An unparseable or missing time gives an invalid QDateTime.
    seen.timeUtc = QDateTime::fromString(object.value(QStringLiteral("time")).toString(), Qt::ISODate);
    return seen;
}

// The sightings kept; none when there is no file yet. False, with `error`
// set, when there is one that cannot be read as sightings.
bool readAll(const QString &path, std::vector<Sighting> *all, QString *error = nullptr)
{
    QFile file(path);
    // An empty path or a missing file is not an error: it reads as no sightings.
    if (path.isEmpty() || !file.exists())
        return true;
    QJsonParseError parsed;
    const QJsonDocument document =
        file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll(), &parsed) : QJsonDocument();
    // Open failures report the file's own error string; JSON that fails to parse, or a top level
    // that is not an object, reports the parser's message.
    if (!file.isOpen() || parsed.error != QJsonParseError::NoError || !document.isObject()) {
        if (error)
            *error = QStringLiteral("%1 cannot be read as the sightings of archives (%2); it is left as it is")
                         .arg(QDir::toNativeSeparators(path),
                              file.isOpen() ? parsed.errorString() : file.errorString());
        return false;
    }
    // A missing "archives" key gives an empty array. A non-object element becomes a sighting with
    // empty fields.
    for (const QJsonValue &value : document.object().value(QStringLiteral("archives")).toArray())
        all->push_back(fromObject(value.toObject()));
    return true;
}

// This overload drops the error, so an unreadable file reads as no sightings for of and lastAt.
std::vector<Sighting> readAll(const QString &path)
{
    std::vector<Sighting> all;
    readAll(path, &all);
    return all;
}

} // namespace

QString Witness::defaultPath()
{
    const QString folder = stateFolder(QStringLiteral("archive"));
    // The path is empty when the state folder cannot be made; record then refuses.
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("witnessed.json"));
}

Witness::Witness(const QString &path) : m_path(path) {}

std::optional<Sighting> Witness::of(const QString &archiveId) const
{
    // The file is read afresh on each call, so sightings written by other programs appear. An
    // empty id never matches, even a stored empty one.
    for (const Sighting &seen : readAll(m_path)) {
        if (!archiveId.isEmpty() && seen.archiveId == archiveId)
            return seen;
    }
    return std::nullopt;
}

std::optional<Sighting> Witness::lastAt(const QString &location) const
{
    std::optional<Sighting> last;
    for (const Sighting &seen : readAll(m_path)) {
        // The sighting with the latest time wins. On equal times the one read first is kept.
        if (seen.location == location && (!last || seen.timeUtc > last->timeUtc))
            last = seen;
    }
    return last;
}

bool Witness::record(const Sighting &seen, QString *error)
{
    // An empty path only comes from defaultPath failing to make the folder, hence the message
    // naming that folder.
    if (m_path.isEmpty()) {
        if (error)
            *error = QStringLiteral("The folder %1 cannot be made.")
                         .arg(QDir::toNativeSeparators(stateFolderPath(QStringLiteral("archive"))));
        return false;
    }
    // Programs of the user share the file: each reads, adds its own and
    // writes it back while it holds the lock, so that none puts back an
    // older reading over another's higher one.
    SaveLock lock(platform::canonicalPath(m_path));
    FileError locked;
    if (!lock.acquire(LockMilliseconds, &locked)) {
        if (error)
            *error = locked.message();
        return false;
    }
    std::vector<Sighting> all;
    // An unreadable file returns before any write, so it is left untouched.
    if (!readAll(m_path, &all, error))
        return false;
    bool kept = false;
    for (Sighting &known : all) {
        if (known.archiveId != seen.archiveId)
            continue;
        kept = true;
        // Another program of the user may have seen it further on.
        if (seen.sequence < known.sequence)
            return true;
        known = seen;
    }
    if (!kept)
        all.push_back(seen);
    QJsonArray array;
    for (const Sighting &known : all)
        array.append(toObject(known));
    const QJsonObject document{{QStringLiteral("version"), 1}, {QStringLiteral("archives"), array}};
    // The whole file is rewritten at version 1. Writing atomically lets readers without the lock
    // see either the old file or the new one.
    const FileError written = writeFileAtomically(m_path, QJsonDocument(document).toJson());
    if (written.isError()) {
        if (error)
            *error = written.message();
        return false;
    }
    return true;
}

std::optional<QString> compareWithSighting(Store &store, const Head &head, const Sighting &seen, const QString &since,
                                           QString *error)
{
    const QString rewritten = QStringLiteral("The archive, %1, was rewritten or cut since %2 saw entry %3 (%4)")
                                  .arg(store.settings().describe(), since)
                                  .arg(seen.sequence)
                                  .arg(timeText(seen.timeUtc));
    // A sequence of 0 or less records nothing to check, so the empty string means agreement.
    if (seen.sequence <= 0)
        return QString();
    // For example, if entry 120 was seen and the head is now 90, the text ends "it now ends at
    // entry 90."
    if (head.sequence < seen.sequence)
        return rewritten + QStringLiteral(": it now ends at entry %1.").arg(head.sequence);
    QString why;
    const std::optional<Entry> entry = store.entry(seen.sequence, &why);
    if (!entry) {
        // A store failure means the archive could not be read, so the caller gets nothing and
        // `error`. No failure means the archive answered without that entry.
        if (store.failure() != Store::Failure::None) {
            if (error)
                *error = why;
            return std::nullopt;
        }
        return rewritten + QStringLiteral(": its entry %1 is missing.").arg(seen.sequence);
    }
    // The hash over the content as it is now: a stored hash set back to
    // the one seen does not hide a changed entry.
    if (entry->hash != seen.hash || entryHash(contentTexts(*entry)) != seen.hash)
        return rewritten + QStringLiteral(": its entry %1 now has another hash.").arg(seen.sequence);
    return QString();
}

std::optional<WitnessCheck> checkWitness(Store &store, const Witness &witness, QString *error)
{
    // `error` has been set by the store when the head cannot be read.
    std::optional<Head> head = store.head(error);
    if (!head)
        return std::nullopt;
    WitnessCheck check;
    check.head = *head;
    if (const std::optional<Sighting> seen = witness.of(head->archiveId)) {
        const std::optional<QString> problem =
            compareWithSighting(store, *head, *seen, QStringLiteral("this workstation"), error);
        // A comparison that could not read the archive makes the whole check fail.
        if (!problem)
            return std::nullopt;
        check.problem = *problem;
        return check;
    }
    const std::optional<Sighting> before = witness.lastAt(store.settings().location());
    // For example, if archive B at entry 40 was last seen at this location and archive A is there
    // now, the problem names both. A sighting with sequence 0 raises nothing.
    if (before && before->archiveId != head->archiveId && before->sequence > 0) {
        check.problem = QStringLiteral("The archive, %1, is not the one this workstation saw there (%2): that one "
                                       "went to entry %3; this one is another archive, now at entry %4. The archive "
                                       "seen before was replaced or removed.")
                            .arg(store.settings().describe(), timeText(before->timeUtc))
                            .arg(before->sequence)
                            .arg(head->sequence);
    }
    // An empty problem here means no conflict was found.
    return check;
}

bool recordSighting(Witness &witness, const Settings &settings, const QString &archiveId, qint64 sequence,
                    const QString &hash, QString *error)
{
    // An archive without identity is not recorded, and this counts as success.
    if (archiveId.isEmpty())
        return true;
    Sighting seen;
    seen.archiveId = archiveId;
    seen.location = settings.location();
    seen.where = settings.describe();
    seen.sequence = sequence;
    seen.hash = hash;
    // This stamp is what lastAt later compares to find the latest sighting at a location.
    seen.timeUtc = QDateTime::currentDateTimeUtc();
    return witness.record(seen, error);
}

QByteArray checkpointText(const Sighting &seen)
{
    // The placeholders are filled in order: archive, where, entry, hash, time. The sequence takes
    // its own arg call because it is an integer.
    return QStringLiteral("%1\nArchive: %2\nWhere: %3\nEntry: %4\nHash: %5\nTime: %6\n")
        .arg(QLatin1String(kCheckpointTitle), seen.archiveId, seen.where)
        .arg(seen.sequence)
        .arg(seen.hash, timeText(seen.timeUtc))
        .toUtf8();
}

std::optional<Sighting> readCheckpoint(const QByteArray &text, QString *error)
{
    auto refuse = [error](const QString &why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    // Trimming the title line lets text with CRLF line ends still match.
    if (lines.isEmpty() || lines.first().trimmed() != QLatin1String(kCheckpointTitle))
        return refuse(QStringLiteral("it is not a checkpoint of an archive (its first line is not \"%1\")")
                          .arg(QLatin1String(kCheckpointTitle)));
    Sighting seen;
    bool haveEntry = false;
    // Lines without a colon and unknown keys are ignored, and a repeated key keeps its last value.
    // The value is split at the first colon, so a Time value keeps its own colons.
    for (const QString &line : lines.mid(1)) {
        const int colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const QString key = line.left(colon).trimmed();
        const QString value = line.mid(colon + 1).trimmed();
        if (key == QLatin1String("Archive")) {
            seen.archiveId = value;
        } else if (key == QLatin1String("Where")) {
            seen.where = value;
        } else if (key == QLatin1String("Entry")) {
            bool ok = false;
            seen.sequence = value.toLongLong(&ok);
            // Entry 0 is accepted; text that is not a number, and negative numbers, are refused at
            // once.
            if (!ok || seen.sequence < 0)
                return refuse(QStringLiteral("its Entry \"%1\" is not an entry number").arg(value));
            haveEntry = true;
        } else if (key == QLatin1String("Hash")) {
            seen.hash = value;
        } else if (key == QLatin1String("Time")) {
            seen.timeUtc = QDateTime::fromString(value, Qt::ISODate);
        }
    }
    // Only Archive and Entry are required. Where, Hash and Time may be missing, and location is
    // never set from a checkpoint.
    if (seen.archiveId.isEmpty() || !haveEntry)
        return refuse(QStringLiteral("its Archive or Entry line is missing"));
    return seen;
}

} // namespace archive
