#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// Reads an INI-style file the way the classic profile-string service does:
// section and key names match without regard to case, the first occurrence
// of a section or key wins, a missing one yields the caller's default, and a
// value is read up to 2047 characters.
class ProfileFile
{
public:
    static constexpr int MaxValueLength = 2047;

    ProfileFile() = default;

    // Reads `path`. A missing or unreadable file behaves as a file with no
    // sections; `exists()` tells which it was.
    static ProfileFile load(const QString &path);
    static ProfileFile fromText(const QString &text);

    bool exists() const { return m_exists; }
    QString fileName() const { return m_fileName; }

    bool hasSection(const QString &section) const;
    // The names of all sections, case-folded.
    QStringList sectionNames() const;
    bool hasKey(const QString &section, const QString &key) const;
    QString readString(const QString &section, const QString &key,
                       const QString &defaultValue) const;
    // Decimal, or hexadecimal with a leading "0x"/"0X"; an optional sign.
    // A value that is not a valid 32-bit integer yields the default.
    int readInt(const QString &section, const QString &key, int defaultValue) const;

    // Parses an integer value as readInt does; false when it is not valid.
    static bool parseInt(const QString &text, int *value);

private:
    void parse(const QString &text);

    QString m_fileName;
    bool m_exists = false;
    // Section name (case-folded) -> key (case-folded) -> value.
    QHash<QString, QHash<QString, QString>> m_sections;
};
