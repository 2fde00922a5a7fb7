#include "engine/archive/archiveentry.h"

#include "engine/results/resultsrecord.h"
#include "engine/shared/loginname.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>
#include <QUuid>

#include <array>

namespace archive {

namespace {

struct ActionName
{
    Action action;
    const char *name;
};

constexpr ActionName kActions[] = {
    {Action::Append, "append"}, {Action::Insert, "insert"}, {Action::Replace, "replace"},
    {Action::Delete, "delete"}, {Action::Save, "save"},     {Action::Import, "import"},
    {Action::ReportIssued, "report issued"},
};

// The order of the content texts; the hash depends on it, so it never
// changes (a new text would come with a new version of the canonical form).
constexpr std::array<const char *, ContentTextCount> kColumns = {
    "seq",          "entry_id",       "action",         "time_utc",           "utc_offset",
    "user_name",    "workstation",    "results_path",   "record_line",        "previous_line",
    "system_id",    "data_digest",    "test_results",   "additional_tests",   "preferred_organism",
    "preferred_odds", "preferred_percent", "top_organism", "report",           "saved_file_digest",
    "saved_records", "previous_hash",
};

enum Text {
    SeqText,
    IdText,
    ActionText,
    TimeText,
    OffsetText,
    UserText,
    WorkstationText,
    ResultsPathText,
    RecordText,
    PreviousRecordText,
    SystemText,
    DataDigestText,
    TestResultsText,
    AdditionalTestsText,
    PreferredOrganismText,
    PreferredOddsText,
    PreferredPercentText,
    TopOrganismText,
    ReportText,
    SavedFileDigestText,
    SavedRecordsText,
    PreviousHashText,
};

constexpr char kCanonicalTag[] = "corvale-archive-entry 1";

QString timeText(const QDateTime &time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

// Record fields never hold a TAB (a results line could not keep one), so
// the line form splits back into the same fields.
QString lineOf(const QStringList &fields)
{
    return fields.join(QLatin1Char('\t'));
}

QStringList fieldsOf(const QString &line)
{
    return line.isEmpty() ? QStringList() : line.split(QLatin1Char('\t'));
}

// Texts from a database are never null: an empty text is stored as one.
QString nonNull(const QString &text)
{
    return text.isNull() ? QString::fromLatin1("") : text;
}

} // namespace

QString actionName(Action action)
{
    for (const ActionName &entry : kActions) {
        if (entry.action == action)
            return QString::fromLatin1(entry.name);
    }
    return QString();
}

std::optional<Action> actionFromName(const QString &name)
{
    for (const ActionName &entry : kActions) {
        if (name == QLatin1String(entry.name))
            return entry.action;
    }
    return std::nullopt;
}

QDate Entry::localDay() const
{
    return timeUtc.toUTC().addSecs(utcOffsetSeconds).date();
}

Entry newEntry(Action action, const QString &resultsPath)
{
    Entry entry;
    entry.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    entry.action = action;
    const QDateTime now = QDateTime::currentDateTime();
    // Milliseconds are what the archive keeps.
    entry.timeUtc = QDateTime::fromMSecsSinceEpoch(now.toMSecsSinceEpoch(), Qt::UTC);
    entry.utcOffsetSeconds = now.offsetFromUtc();
    entry.userName = loginName();
    entry.workstation = QSysInfo::machineHostName();
    entry.resultsPath = resultsPath;
    return entry;
}

QString entryLabel(const Entry &entry)
{
    QString label = QStringLiteral("the %1 entry made %2")
                        .arg(actionName(entry.action),
                             entry.timeUtc.toOffsetFromUtc(entry.utcOffsetSeconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    const QString accession = entry.recordField(SpecNumField).simplified().left(40);
    const QString name = entry.recordField(NameField).simplified().left(40);
    if (!accession.isEmpty() || !name.isEmpty()) {
        label += QStringLiteral(" for ") + (accession.isEmpty() ? QString() : QStringLiteral("accession ") + accession)
                 + (!accession.isEmpty() && !name.isEmpty() ? QStringLiteral(", ") : QString()) + name;
    }
    return label;
}

const char *const *contentColumnNames()
{
    return kColumns.data();
}

QStringList contentTexts(const Entry &entry)
{
    QStringList texts(ContentTextCount);
    texts[SeqText] = QString::number(entry.sequence);
    texts[IdText] = entry.id;
    texts[ActionText] = actionName(entry.action);
    texts[TimeText] = timeText(entry.timeUtc);
    texts[OffsetText] = QString::number(entry.utcOffsetSeconds);
    texts[UserText] = entry.userName;
    texts[WorkstationText] = entry.workstation;
    texts[ResultsPathText] = entry.resultsPath;
    texts[RecordText] = lineOf(entry.record);
    texts[PreviousRecordText] = lineOf(entry.previousRecord);
    texts[SystemText] = entry.systemId;
    texts[DataDigestText] = entry.dataDigest;
    texts[TestResultsText] = entry.testResults;
    texts[AdditionalTestsText] = entry.additionalTests;
    texts[PreferredOrganismText] = entry.preferredOrganism;
    texts[PreferredOddsText] = entry.preferredOdds;
    texts[PreferredPercentText] = entry.preferredPercent;
    texts[TopOrganismText] = entry.topOrganism;
    texts[ReportText] = QString::fromUtf8(entry.report);
    texts[SavedFileDigestText] = entry.savedFileDigest;
    texts[SavedRecordsText] = QString::number(entry.savedRecords);
    texts[PreviousHashText] = entry.previousHash;
    for (QString &text : texts)
        text = nonNull(text);
    return texts;
}

std::optional<Entry> entryFromContent(const QStringList &texts, const QString &hash, QString *error)
{
    auto refuse = [error](const QString &why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (texts.size() != ContentTextCount)
        return refuse(QStringLiteral("%1 texts instead of %2").arg(texts.size()).arg(ContentTextCount));
    Entry entry;
    bool ok = false;
    entry.sequence = texts[SeqText].toLongLong(&ok);
    if (!ok)
        return refuse(QStringLiteral("seq \"%1\" is not a number").arg(texts[SeqText]));
    entry.id = texts[IdText];
    const std::optional<Action> action = actionFromName(texts[ActionText]);
    if (!action)
        return refuse(QStringLiteral("action \"%1\" is not an action").arg(texts[ActionText]));
    entry.action = *action;
    entry.timeUtc = QDateTime::fromString(texts[TimeText], Qt::ISODateWithMs);
    if (!entry.timeUtc.isValid())
        return refuse(QStringLiteral("time_utc \"%1\" is not a time").arg(texts[TimeText]));
    entry.timeUtc = entry.timeUtc.toUTC();
    entry.utcOffsetSeconds = texts[OffsetText].toInt(&ok);
    if (!ok)
        return refuse(QStringLiteral("utc_offset \"%1\" is not a number").arg(texts[OffsetText]));
    entry.userName = texts[UserText];
    entry.workstation = texts[WorkstationText];
    entry.resultsPath = texts[ResultsPathText];
    entry.record = fieldsOf(texts[RecordText]);
    entry.previousRecord = fieldsOf(texts[PreviousRecordText]);
    entry.systemId = texts[SystemText];
    entry.dataDigest = texts[DataDigestText];
    entry.testResults = texts[TestResultsText];
    entry.additionalTests = texts[AdditionalTestsText];
    entry.preferredOrganism = texts[PreferredOrganismText];
    entry.preferredOdds = texts[PreferredOddsText];
    entry.preferredPercent = texts[PreferredPercentText];
    entry.topOrganism = texts[TopOrganismText];
    entry.report = texts[ReportText].toUtf8();
    entry.savedFileDigest = texts[SavedFileDigestText];
    entry.savedRecords = texts[SavedRecordsText].toInt(&ok);
    if (!ok)
        return refuse(QStringLiteral("saved_records \"%1\" is not a number").arg(texts[SavedRecordsText]));
    entry.previousHash = texts[PreviousHashText];
    entry.hash = hash;
    entry.altered = entryHash(texts) != hash;
    return entry;
}

QByteArray canonicalBytes(const QStringList &texts)
{
    QByteArray bytes(kCanonicalTag);
    for (const QString &text : texts) {
        const QByteArray utf8 = text.toUtf8();
        const quint32 size = quint32(utf8.size());
        bytes += char((size >> 24) & 0xFF);
        bytes += char((size >> 16) & 0xFF);
        bytes += char((size >> 8) & 0xFF);
        bytes += char(size & 0xFF);
        bytes += utf8;
    }
    return bytes;
}

QString entryHash(const QStringList &texts)
{
    return QString::fromLatin1(QCryptographicHash::hash(canonicalBytes(texts), QCryptographicHash::Sha256).toHex());
}

QString searchKey(const QString &text)
{
    return nonNull(text.trimmed().toCaseFolded());
}

QString storedSearchKey(const QString &text, bool *cut)
{
    const QString key = searchKey(text);
    if (cut)
        *cut = false;
    // Within the limit in UTF-8 whatever the characters: the length in
    // UTF-16 units times three bounds it.
    if (key.size() * 3 <= SearchKeyBytes)
        return key;
    int bytes = 0;
    int end = 0;
    while (end < key.size()) {
        const bool pair = key.at(end).isHighSurrogate() && end + 1 < key.size() && key.at(end + 1).isLowSurrogate();
        const char32_t point = pair ? QChar::surrogateToUcs4(key.at(end), key.at(end + 1)) : key.at(end).unicode();
        const int size = point < 0x80 ? 1 : point < 0x800 ? 2 : point < 0x10000 ? 3 : 4;
        if (bytes + size > SearchKeyBytes)
            break;
        bytes += size;
        end += pair ? 2 : 1;
    }
    if (end == key.size())
        return key;
    if (cut)
        *cut = true;
    return key.left(end);
}

QString prefixEnd(const QString &prefix)
{
    QList<uint> points = prefix.toUcs4();
    while (!points.isEmpty()) {
        uint last = points.takeLast() + 1;
        if (last >= 0xD800 && last <= 0xDFFF)
            last = 0xE000;
        if (last <= 0x10FFFF) {
            points.append(last);
            return QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()), points.size());
        }
    }
    return QString();
}

QByteArray toJson(const Entry &entry)
{
    const QStringList texts = contentTexts(entry);
    QJsonObject object;
    for (int i = 0; i < ContentTextCount; ++i)
        object.insert(QLatin1String(kColumns[size_t(i)]), texts[i]);
    object.insert(QStringLiteral("entry_hash"), entry.hash);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<Entry> fromJson(const QByteArray &json, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        if (error)
            *error = QStringLiteral("not an archive entry: %1").arg(parseError.errorString());
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    QStringList texts;
    for (const char *column : kColumns) {
        const QJsonValue value = object.value(QLatin1String(column));
        if (!value.isString()) {
            if (error)
                *error = QStringLiteral("not an archive entry: \"%1\" is missing").arg(QLatin1String(column));
            return std::nullopt;
        }
        texts << value.toString();
    }
    std::optional<Entry> entry = entryFromContent(texts, object.value(QStringLiteral("entry_hash")).toString(), error);
    // An entry waiting in the local queue has no hash yet.
    if (entry && entry->hash.isEmpty())
        entry->altered = false;
    return entry;
}

} // namespace archive
