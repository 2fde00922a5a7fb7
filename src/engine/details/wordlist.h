#pragma once

#include "engine/shared/fileerror.h"
#include "engine/shared/linecodec.h"

#include <QByteArray>
#include <QCollator>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// A pick list of the details page (specimen types, sources) and its
// word-list file: one entry a line, no header.
//
// Reading: a line ends at CR, at LF or at CR LF; every line, an empty one
// too, is an entry, and a line end at the very end adds none; a NUL byte
// ends the text. Each line is decoded by the line rule (see linecodec).
// Writing: every entry followed by CR LF; an entry read from the file gets
// back the bytes it was read from.
//
// The list is always in sorted order (case-insensitive, in the order of
// the given locale), so a file is shown sorted whatever its own order.
// Entries equal in that order keep their relative order.
class WordList
{
public:
    explicit WordList(const QLocale &locale = QLocale());

    // Built-in entries: new text, not from a file.
    static WordList fromTexts(const QStringList &texts, const QLocale &locale = QLocale());
    static WordList fromBytes(const QByteArray &bytes, const QLocale &locale = QLocale());
    QByteArray toBytes() const;

    int size() const { return int(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    QString text(int index) const { return m_entries[size_t(index)].text; }
    QStringList texts() const;

    // The entry equal to `text` ignoring case; -1 when there is none.
    int indexOf(const QString &text) const;
    // Adds `text` as a new entry in its sorted place (after entries that
    // sort equal) and answers that place.
    int insert(const QString &text);
    void removeAt(int index);

    // What the user inserted and deleted since the list was read, in order,
    // so that the same can be done to the file as another program left it.
    struct Edit
    {
        bool inserted = true;
        QString text;
    };
    const std::vector<Edit> &edits() const { return m_edits; }
    void clearEdits() { m_edits.clear(); }
    // Does the edits again on this list: an insertion that is there
    // already (ignoring case) adds nothing, a deletion of what is not there
    // does nothing.
    void apply(const std::vector<Edit> &edits);

private:
    struct Entry
    {
        QString text;
        // How the line was written in the file; none for new text.
        std::optional<linecodec::Encoding> encoding;
    };

    void sort();

    QCollator m_collator;
    std::vector<Entry> m_entries;
    std::vector<Edit> m_edits;
};

namespace wordlist {

inline constexpr char SpecimenFileName[] = "Specimen.cvw";
inline constexpr char SourceFileName[] = "Source.cvw";

// The specimen types offered when there is no "Specimen.cvw": the
// program's suggestions, English here; the window offers them in its
// language through `translate`. Once saved they are the laboratory's list.
QStringList defaultSpecimenTypes(QString (*translate)(const char *sourceText) = nullptr);

// The lines of a word-list file, in file order, without their line ends.
QList<QByteArray> splitLines(const QByteArray &bytes);

struct Load
{
    bool exists = true; // false: no file, which is no error
    FileError error;
    WordList list;
    QByteArray sha256; // of the file as read
};

Load load(const QString &path, const QLocale &locale = QLocale());
// Replaces the file as a whole; on any failure the file on disk stays as
// it was.
FileError save(const QString &path, const WordList &list);

// Writes the list back at the end of a session. When the file is no
// longer what was read (`loaded`: its sha256, empty when there was none),
// another program has written it since: this session's insertions and
// deletions are done on the file as it is now instead, so that neither
// program's entries are lost. Two programs never write it at once.
FileError saveMerged(const QString &path, const WordList &list, const QByteArray &loaded);

} // namespace wordlist
