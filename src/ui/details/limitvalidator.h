#pragma once

#include <QValidator>

class QLineEdit;

// A field's limit holds for what the user types or pastes: a longer text
// the program puts there (a recalled record, a long entry from a
// word-list file) is shown whole, never cut, and the user may shorten it
// but not lengthen it. A change past the limit is refused whole rather
// than cut (a scanned barcode must never lose digits unnoticed). Line
// breaks and other characters a results file line cannot hold become
// blanks as they come in.
class LimitValidator : public QValidator
{
public:
    LimitValidator(int limit, QObject *parent) : QValidator(parent), m_limit(limit), m_allowance(limit) {}

    int limit() const { return m_limit; }
    // A new limit; the text now in the field (`length`) may stay.
    void setLimit(int limit, int length);
    // The text now in the field may stay as long as it is.
    void follow(int length);

    State validate(QString &input, int &) const override;

private:
    int m_limit;
    int m_allowance;
};

// Puts the program's `text` in `edit` whole, past the field's limit if it
// is longer.
void setWholeText(QLineEdit *edit, const QString &text);
