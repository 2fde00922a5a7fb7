#pragma once

#include <QFont>
#include <QStringList>

class QTextBlock;

// The notes field of the details page as the window lays it out at its
// design size, without the widget: Arial 10 pt in a field 369 by 73
// pixels that wraps long lines at its width and has no scroll bars. Notes
// given elsewhere than in the window (corvale-tool report) are wrapped
// here into the lines the field would show; the window takes the lines
// from its own field (notesfield::displayedLines).
namespace notesfield {

inline constexpr int DesignWidth = 369;
inline constexpr int DesignHeight = 73;
inline constexpr int MaxLines = 4;
// The field's frame in Qt's own style (Fusion) and its document's margin,
// on each side: the text wraps at what is left.
inline constexpr int FrameWidth = 1;
inline constexpr int DocumentMargin = 4;
inline constexpr int WrapWidth = DesignWidth - 2 * FrameWidth - 2 * DocumentMargin;

QFont font();

// The displayed lines of `paragraphs` (each a line as typed, ended by
// Enter): every wrapped piece is a line, and a line broken by Shift+Enter
// loses its separator. At most `limit` lines are returned; needs a
// QGuiApplication for the fonts.
QStringList wrap(const QStringList &paragraphs, int limit);

// Appends the lines a laid-out block shows until `lines` holds `limit`; a
// block not laid out yet is one line. A line broken by Shift+Enter loses
// its separator.
void appendShownLines(const QTextBlock &block, int limit, QStringList *lines);

} // namespace notesfield
