#pragma once

#include <QStringList>

class QPlainTextEdit;

// The notes field of the details page as the window lays it out at its
// design size: Arial 10 pt in a field 369 by 73 pixels that wraps long
// lines at its width and has no scroll bars. Notes given elsewhere than in
// the window (corvale-tool report) are wrapped here into the lines the
// field would show.
namespace notesfield {

inline constexpr int DesignWidth = 369;
inline constexpr int DesignHeight = 73;
inline constexpr int MaxLines = 4;

// The displayed lines of `paragraphs` (each a line as typed, ended by
// Enter): every wrapped piece is a line. At most `limit` lines are
// returned; needs a QApplication.
QStringList wrap(const QStringList &paragraphs, int limit);

// The lines `memo` shows, at most `limit`: each piece of a wrapped line is
// a line; a line broken by Shift+Enter loses its separator.
QStringList displayedLines(QPlainTextEdit *memo, int limit);

} // namespace notesfield
