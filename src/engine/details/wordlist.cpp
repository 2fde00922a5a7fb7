#include "engine/details/wordlist.h"

#include "engine/shared/atomicfile.h"
#include "engine/shared/platform.h"
#include "engine/shared/savelock.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

WordList::WordList(const QLocale &locale)
    : m_collator(locale)
{
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
}

WordList WordList::fromTexts(const QStringList &texts, const QLocale &locale)
{
    WordList list(locale);
    for (const QString &text : texts)
        list.m_entries.push_back({text, std::nullopt});
    list.sort();
    return list;
}

WordList WordList::fromBytes(const QByteArray &bytes, const QLocale &locale)
{
    WordList list(locale);
    const QList<QByteArray> lines = wordlist::splitLines(bytes);
    list.m_entries.reserve(size_t(lines.size()));
    for (const QByteArray &line : lines) {
        const linecodec::Decoded decoded = linecodec::decode(line);
        list.m_entries.push_back({decoded.text, decoded.encoding});
    }
    list.sort();
    return list;
}

QByteArray WordList::toBytes() const
{
    QByteArray bytes;
    for (const Entry &entry : m_entries) {
        const bool first = bytes.isEmpty();
        QByteArray line = entry.encoding ? linecodec::encode(entry.text, *entry.encoding)
                                         : linecodec::encodeNew(entry.text);
        // A line break or NUL inside an entry would split or end the file
        // when it is read back; entries from the file never hold one.
        for (char &byte : line) {
            if (byte == '\r' || byte == '\n' || byte == '\0')
                byte = ' ';
        }
        // A first entry that itself begins with the bytes of a byte-order
        // mark gets one more, since reading drops one at the file's start.
        if (first && line.startsWith("\xEF\xBB\xBF"))
            bytes += "\xEF\xBB\xBF";
        bytes += line;
        bytes += "\r\n";
    }
    return bytes;
}

QStringList WordList::texts() const
{
    QStringList result;
    result.reserve(qsizetype(m_entries.size()));
    for (const Entry &entry : m_entries)
        result << entry.text;
    return result;
}

int WordList::indexOf(const QString &text) const
{
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].text.compare(text, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

int WordList::insert(const QString &text)
{
    const auto place = std::upper_bound(m_entries.begin(), m_entries.end(), text,
                                        [this](const QString &value, const Entry &entry) {
                                            return m_collator.compare(value, entry.text) < 0;
                                        });
    const auto inserted = m_entries.insert(place, Entry{text, std::nullopt});
    m_edits.push_back({true, text});
    return int(inserted - m_entries.begin());
}

void WordList::removeAt(int index)
{
    m_edits.push_back({false, m_entries[size_t(index)].text});
    m_entries.erase(m_entries.begin() + index);
}

void WordList::apply(const std::vector<Edit> &edits)
{
    for (const Edit &edit : edits) {
        const int index = indexOf(edit.text);
        if (edit.inserted && index < 0)
            insert(edit.text);
        else if (!edit.inserted && index >= 0)
            removeAt(index);
    }
}

void WordList::sort()
{
    std::stable_sort(m_entries.begin(), m_entries.end(), [this](const Entry &a, const Entry &b) {
        return m_collator.compare(a.text, b.text) < 0;
    });
}

namespace wordlist {

QStringList defaultSpecimenTypes(QString (*translate)(const char *sourceText))
{
    // Translated under the context "WordList".
    static const char *const types[] = {
        QT_TRANSLATE_NOOP("WordList", "Blood"),  QT_TRANSLATE_NOOP("WordList", "Ear"),
        QT_TRANSLATE_NOOP("WordList", "Eye"),    QT_TRANSLATE_NOOP("WordList", "Faeces"),
        QT_TRANSLATE_NOOP("WordList", "Sputum"), QT_TRANSLATE_NOOP("WordList", "Urine"),
        QT_TRANSLATE_NOOP("WordList", "Wound")};
    QStringList result;
    for (const char *type : types)
        result << (translate ? translate(type) : QString::fromLatin1(type));
    return result;
}

QList<QByteArray> splitLines(const QByteArray &bytes)
{
    qsizetype end = bytes.indexOf('\0');
    if (end < 0)
        end = bytes.size();
    qsizetype start = 0;
    // A byte-order mark, as some editors write for UTF-8, is no part of the
    // first entry.
    if (bytes.startsWith("\xEF\xBB\xBF") && end >= 3)
        start = 3;

    QList<QByteArray> lines;
    const char *data = bytes.constData();
    qsizetype lineStart = start;
    for (qsizetype i = start; i < end; ++i) {
        if (data[i] != '\r' && data[i] != '\n')
            continue;
        lines << QByteArray(data + lineStart, i - lineStart);
        if (data[i] == '\r' && i + 1 < end && data[i + 1] == '\n')
            ++i;
        lineStart = i + 1;
    }
    if (lineStart < end)
        lines << QByteArray(data + lineStart, end - lineStart);
    return lines;
}

Load load(const QString &path, const QLocale &locale)
{
    {
        // What a save killed part way left is cleared first.
        const QString canonical = platform::canonicalPath(path);
        SaveLock lock(canonical);
        FileError busy;
        if (lock.acquire(3000, &busy))
            tidyAfterCrash(canonical);
    }
    Load result;
    result.list = WordList(locale);
    const QFileInfo info(path);
    if (!info.exists()) {
        result.exists = false;
        return result;
    }
    QFile file(path);
    platform::clearLastError();
    if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
        result.error = FileError::openFailure(path, platform::lastError());
        return result;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.error = FileError::make(FileError::ReadBeyondEof, path, file.errorString());
        return result;
    }
    result.list = WordList::fromBytes(bytes, locale);
    result.sha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    return result;
}

FileError save(const QString &path, const WordList &list)
{
    return writeFileAtomically(path, list.toBytes(), platform::Holds::Other);
}

FileError saveMerged(const QString &given, const WordList &list, const QByteArray &loaded)
{
    // One lock for every program that reaches the file, by any path.
    const QString path = platform::canonicalPath(given);
    SaveLock lock(path);
    FileError busy;
    if (!lock.acquire(SaveLock::WaitMs, &busy))
        return busy;
    tidyAfterCrash(path);

    QFile file(path);
    if (!file.exists())
        return save(path, list);
    if (!file.open(QIODevice::ReadOnly))
        return save(path, list); // the write says what is wrong
    const QByteArray now = file.readAll();
    if (QCryptographicHash::hash(now, QCryptographicHash::Sha256) == loaded)
        return save(path, list);
    WordList merged = WordList::fromBytes(now, QLocale());
    merged.apply(list.edits());
    return save(path, merged);
}

} // namespace wordlist
