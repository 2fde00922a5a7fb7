#pragma once

#include <QStringList>

class QPlainTextEdit;

// The lines of the details page's notes field as it shows them. Notes
// given elsewhere than in the window are wrapped without the widget, into
// the same lines, by ui/report/notesfieldwrap.h.
namespace notesfield {

// The lines `memo` shows, at most `limit`: each piece of a wrapped line is
// a line; a line broken by Shift+Enter loses its separator.
QStringList displayedLines(QPlainTextEdit *memo, int limit);

} // namespace notesfield
