#pragma once

#include <QFrame>
#include <QRect>
#include <QString>

class QFont;
class QLabel;
class QWidget;

// The window's controls are placed at their design positions, not by
// layouts: the elastic form scales them from there, finding each by its
// object name.

// A framed panel, sunken unless told otherwise.
QFrame *makePanel(QWidget *parent, const QString &name, const QRect &geometry,
                  QFrame::Shadow shadow = QFrame::Sunken);

// A caption or title. Captions come from crvle.ini, where "<b>" is text.
QLabel *makeLabel(QWidget *parent, const QString &name, const QString &text, const QFont &font);

// A text from crvle.ini for a tab or menu caption, where "&" marks an
// access key: each "&" is doubled, so the text shows as written.
QString shownAsWritten(const QString &text);

// Screen readers name an input after the caption beside it (and the parts
// of it they walk through: a pick list's list, a scroll area's viewport).
// Labels are not made buddies: a buddy label would take an "&" in a
// caption from crvle.ini as an access key and hide it. Panels and other
// holders of controls are named with setAccessibleName where they are
// made.
void nameInput(QWidget *input, const QString &caption);
