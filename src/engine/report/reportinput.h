#pragma once

#include "reportlayout.h"

class IdSession;

namespace report {

// The details as the window shows them: each label's caption and the
// field's text; the notes as displayed lines.
struct Details
{
    QString accNumLabel;
    QString dateLabel = QStringLiteral("Date");
    QString nameLabel = QStringLiteral("Name");
    QString specimenLabel;
    QString sourceLabel;
    QString notesLabel = QStringLiteral("Notes");
    QString accNum;
    QString date;
    QString name;
    QString specimen;
    QString source;
    QStringList notesLines;
};

inline constexpr char OctalCodeCaption[] = "Octal Code ";

// What the report prints of the identification on show: the test results,
// the code, the identification table and the comment lines of `session`.
Input reportInput(const IdSession &session, const QString &title, const QString &systemTitle,
                  const Details &details, const QString &octalLabel = QString::fromLatin1(OctalCodeCaption));

} // namespace report
