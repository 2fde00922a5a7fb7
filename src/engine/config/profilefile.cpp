#include "engine/config/profilefile.h"

#include "engine/shared/textdecode.h"

#include <QFile>

#include <climits>

namespace {

QString fold(const QString &name)
{
    return name.trimmed().toCaseFolded();
}

// A value in a matching pair of quotes is read without them.
QString unquote(const QString &value)
{
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

} // namespace

ProfileFile ProfileFile::load(const QString &path)
{
    ProfileFile profile;
    profile.m_fileName = path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return profile;
    profile.m_exists = true;
    profile.parse(decodeUtf8OrCp1252(file.readAll()));
    return profile;
}

ProfileFile ProfileFile::fromText(const QString &text)
{
    ProfileFile profile;
    profile.m_exists = true;
    profile.parse(text);
    return profile;
}

void ProfileFile::parse(const QString &text)
{
    QHash<QString, QString> *current = nullptr;
    bool currentIsDuplicate = false;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (trimmed.front() == QLatin1Char('[')) {
            int close = trimmed.indexOf(QLatin1Char(']'));
            const QString name = fold(trimmed.mid(1, close < 0 ? -1 : close - 1));
            currentIsDuplicate = m_sections.contains(name);
            current = &m_sections[name];
            continue;
        }
        if (!current || currentIsDuplicate || trimmed.front() == QLatin1Char(';'))
            continue;
        const int equals = trimmed.indexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        const QString key = fold(trimmed.left(equals));
        if (key.isEmpty() || current->contains(key))
            continue;
        current->insert(key, unquote(trimmed.mid(equals + 1).trimmed()).left(MaxValueLength));
    }
}

bool ProfileFile::hasSection(const QString &section) const
{
    return m_sections.contains(fold(section));
}

QStringList ProfileFile::sectionNames() const
{
    return m_sections.keys();
}

bool ProfileFile::hasKey(const QString &section, const QString &key) const
{
    const auto it = m_sections.constFind(fold(section));
    return it != m_sections.constEnd() && it->contains(fold(key));
}

QString ProfileFile::readString(const QString &section, const QString &key,
                                const QString &defaultValue) const
{
    const auto it = m_sections.constFind(fold(section));
    if (it == m_sections.constEnd())
        return defaultValue.left(MaxValueLength);
    const auto value = it->constFind(fold(key));
    if (value == it->constEnd())
        return defaultValue.left(MaxValueLength);
    return *value;
}

bool ProfileFile::parseInt(const QString &text, int *value)
{
    QString digits = text.trimmed();
    bool negative = false;
    if (digits.startsWith(QLatin1Char('-')) || digits.startsWith(QLatin1Char('+'))) {
        negative = digits.front() == QLatin1Char('-');
        digits.remove(0, 1);
    }
    int base = 10;
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        digits.remove(0, 2);
    }
    if (digits.isEmpty())
        return false;
    for (const QChar ch : digits) {
        const bool ok = base == 10 ? ch.isDigit() && ch.unicode() < 128
                                   : QStringLiteral("0123456789abcdefABCDEF").contains(ch);
        if (!ok)
            return false;
    }
    bool ok = false;
    const qlonglong magnitude = digits.toLongLong(&ok, base);
    if (!ok)
        return false;
    const qlonglong signedValue = negative ? -magnitude : magnitude;
    if (signedValue < INT_MIN || signedValue > INT_MAX)
        return false;
    *value = int(signedValue);
    return true;
}

int ProfileFile::readInt(const QString &section, const QString &key, int defaultValue) const
{
    if (!hasKey(section, key))
        return defaultValue;
    int value = 0;
    if (!parseInt(readString(section, key, QString()), &value))
        return defaultValue;
    return value;
}
