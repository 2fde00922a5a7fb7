#pragma once

#include "engine/report/reportlayout.h"

#include <QCoreApplication>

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

inline constexpr char OctalCodeCaption[] = QT_TRANSLATE_NOOP("report", "Octal Code ");

// What the report prints of the identification on show: the system's
// title, the test results, the code, the identification table and the
// comment lines of `session`. The report's fixed texts are in the window's
// language (translated where the program installed a translator: never in
// corvale-tool); the laboratory's texts are printed as configured.
Input reportInput(const IdSession &session, const QString &title, const Details &details,
                  const QString &octalLabel = QCoreApplication::translate("report", OctalCodeCaption));

// Where the print dialog offers to write the report as a PDF file: in
// `folder`, named after the accession number and the date ("A123
// 6-12-2026.pdf"); characters a file name cannot hold become "_". A name
// already taken gets " (2)", " (3)" ... so no earlier report is written
// over unasked.
QString suggestedPdfPath(const QString &folder, const QString &accNum, const QString &date);

} // namespace report
