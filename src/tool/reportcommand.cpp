/*
 * Implements the report subcommand, which writes the printed page of one identification as a PDF.
 * Every check that needs no data comes first and ends with ExitUsage: --out present, the number of
 * --notes, field lengths, total notes length, wrapped notes, copies, page and --prefer. Only then
 * is the data opened through a ToolSession. The accession length is checked against the loaded
 * configuration, the profile is applied and the preferred column marked. The details, labelled
 * with the configuration's captions, go with the session through reportInput into writeReportPdf,
 * whose FileError decides between ExitOk and ExitProblems.
 */
#include "tool/toolcommand.h"

#include "tool/toolsession.h"

#include "engine/details/dateformat.h"
#include "engine/details/detailslimits.h"
#include "engine/report/reportinput.h"
#include "ui/report/notesfieldwrap.h"
#include "ui/report/reportpdf.h"

#include <QCommandLineParser>
#include <QPageLayout>
#include <QPageSize>

int runReport(const QStringList &arguments, ToolContext &context)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes the printed report of one identification as a PDF file: the same page the\n"
        "program prints, with the same layout, fonts and identification. The profile is\n"
        "given as for \"identify\"; --prefer COL marks organism column COL (1 to 5) as the\n"
        "preferred identification, as a double click on its \"Preferred ID Choice\" cell\n"
        "does. The detail labels come from crvle.ini as in the program.\n"
        "\n"
        "The details take what the window's fields take: accession number 10 characters\n"
        "(or what crvle.ini's [Details] AccNumLength gives, at most 20), name 24, specimen\n"
        "type and source 20 each, date 30, notes 800. Each --notes is one\n"
        "line of the notes as typed (ended by Enter); a long line wraps as in the window's\n"
        "notes field, and the notes may take at most four lines there. A text past a limit\n"
        "is refused whole, never cut.\n"
        "\n"
        "Exit status 0 when the file was written, 1 when the data, the profile or the file\n"
        "were refused, 2 on bad usage."));
    addDataOptions(parser);
    addProfileOptions(parser);
    parser.addOptions({
        {QStringLiteral("prefer"), QStringLiteral("Mark organism column COL (1 to 5) as preferred."),
         QStringLiteral("COL")},
        {QStringLiteral("acc"), QStringLiteral("Accession number."), QStringLiteral("TEXT")},
        {QStringLiteral("name"), QStringLiteral("Patient name."), QStringLiteral("TEXT")},
        {QStringLiteral("date"), QStringLiteral("Date (default: today, d/m/yyyy)."), QStringLiteral("TEXT")},
        {QStringLiteral("specimen"), QStringLiteral("Specimen type."), QStringLiteral("TEXT")},
        {QStringLiteral("source"), QStringLiteral("Source (ward or location)."), QStringLiteral("TEXT")},
        {QStringLiteral("notes"),
         QStringLiteral("One line of notes as typed; long lines wrap as in the window. Up to four lines in all."),
         QStringLiteral("LINE")},
        {QStringLiteral("copies"), QStringLiteral("Number of copies, one page each (default 1)."),
         QStringLiteral("N"), QStringLiteral("1")},
        {QStringLiteral("page"), QStringLiteral("Paper size: A4 or Letter (default A4)."), QStringLiteral("SIZE"),
         QStringLiteral("A4")},
        {QStringLiteral("landscape"), QStringLiteral("Landscape orientation.")},
        {QStringLiteral("out"), QStringLiteral("The PDF file to write."), QStringLiteral("FILE.pdf")},
    });
    const QString command = QStringLiteral("report");
    // A non-negative status from parseOrExit ends the command there.
    if (const int exit = parseOrExit(parser, arguments, context, command); exit >= 0)
        return exit;
    const QString prefix = QStringLiteral("corvale-tool report: ");
    if (!parser.isSet(QStringLiteral("out"))) {
        context.err << prefix << "--out is required\n";
        return ExitUsage;
    }
    const QStringList notes = parser.values(QStringLiteral("notes"));
    // Each --notes occurrence is one typed line. More lines than the field holds are refused
    // before any wrapping.
    if (notes.size() > notesfield::MaxLines) {
        context.err << prefix << "--notes may be given at most four times\n";
        return ExitUsage;
    }
    // The window's field limits: a longer text is refused whole, as typing
    // or pasting it in the window is.
    const struct
    {
        // The option name as typed after "--", used to read the value and in the message.
        const char *option;
        // The field's name as the message words it.
        const char *field;
        // The most characters the window's field takes.
        int limit;
    } limits[] = {{"name", "name", detailslimits::Name},
                  {"specimen", "specimen type", detailslimits::Specimen},
                  {"source", "source", detailslimits::Source},
                  {"date", "date", detailslimits::Date}};
    // An option that is not given reads as empty text and always passes. For example, a
    // 25-character --name is refused against a limit of 24.
    for (const auto &field : limits) {
        const QString text = parser.value(QString::fromLatin1(field.option));
        if (text.size() > field.limit) {
            context.err << prefix << "--" << field.option << ": the " << field.field << " takes at most "
                        << field.limit << " characters, as in the program; \"" << text << "\" has "
                        << text.size() << "\n";
            return ExitUsage;
        }
    }
    // The limit covers all lines together, not each line, and line ends are not counted. Four
    // lines of 200 characters make 800 and pass; one more character is refused.
    int notesLength = 0;
    for (const QString &line : notes)
        notesLength += int(line.size());
    if (notesLength > detailslimits::Notes) {
        context.err << prefix << "--notes: the notes take at most " << detailslimits::Notes
                    << " characters, as in the program; " << notesLength << " given\n";
        return ExitUsage;
    }
    // One more than allowed tells notes that do not fit.
    QStringList notesLines = notesfield::wrap(notes, notesfield::MaxLines + 2);
    // Empty lines are removed from the end only while the list is over the limit. Trailing blank
    // lines therefore do not refuse notes whose text fits.
    while (notesLines.size() > notesfield::MaxLines && notesLines.last().isEmpty())
        notesLines.removeLast();
    // Whatever is still over the limit holds text that would spill past the field, so the notes
    // are refused whole.
    if (notesLines.size() > notesfield::MaxLines) {
        context.err << prefix << "--notes: the notes wrap to more than " << notesfield::MaxLines
                    << " lines in the program's notes field; shorten them\n";
        return ExitUsage;
    }
    bool copiesOk = false;
    const int copies = parser.value(QStringLiteral("copies")).toInt(&copiesOk);
    // toInt clears copiesOk for any text that is not a whole number, so "two" and "0" are both
    // refused.
    if (!copiesOk || copies < 1 || copies > 999) {
        context.err << prefix << "--copies takes a number from 1 to 999\n";
        return ExitUsage;
    }
    // The comparison is on lowercased text, so "A4", "a4" and "LETTER" are all accepted.
    const QString page = parser.value(QStringLiteral("page")).toLower();
    if (page != QLatin1String("a4") && page != QLatin1String("letter")) {
        context.err << prefix << "--page takes A4 or Letter\n";
        return ExitUsage;
    }
    // Zero means no column is preferred. A value is read only when --prefer is given and must lie
    // from 1 to the number of organism columns.
    int prefer = 0;
    if (parser.isSet(QStringLiteral("prefer"))) {
        bool ok = false;
        prefer = parser.value(QStringLiteral("prefer")).toInt(&ok);
        if (!ok || prefer < 1 || prefer > IdTable::OrganismColumns) {
            context.err << prefix << "--prefer takes an organism column from 1 to 5\n";
            return ExitUsage;
        }
    }

    // The data is opened only after every usage check has passed, so bad usage never loads a
    // system.
    ToolSession tool;
    if (const int exit = tool.open(parser, context, command); exit != ExitOk)
        return exit;
    // The accession number's length is the data folder's crvle.ini setting.
    if (const QString acc = parser.value(QStringLiteral("acc")); acc.size() > tool.config().accNumLength) {
        context.err << prefix << "--acc: the accession number takes at most " << tool.config().accNumLength
                    << " characters, as in the program ([Details] AccNumLength of crvle.ini); \"" << acc
                    << "\" has " << acc.size() << "\n";
        return ExitUsage;
    }
    // The profile is applied only after the accession check, so a refused accession number never
    // identifies anything.
    if (const int exit = tool.applyProfile(parser, context, command); exit != ExitOk)
        return exit;
    IdSession &session = tool.session();
    // The column is passed as the user gave it, counting from 1.
    if (prefer > 0)
        session.choosePreferred(prefer);

    const Captions &captions = tool.config().captions;
    report::Details details;
    details.accNumLabel = captions.accNumCaption;
    details.specimenLabel = captions.specTypeCaption;
    details.sourceLabel = captions.sourceCaption;
    details.accNum = parser.value(QStringLiteral("acc"));
    details.name = parser.value(QStringLiteral("name"));
    // Only a given --date was length-checked. The default is today, in the program's short date
    // form.
    details.date = parser.isSet(QStringLiteral("date")) ? parser.value(QStringLiteral("date"))
                                                        : dateformat::formatShortDate(QDate::currentDate());
    details.specimen = parser.value(QStringLiteral("specimen"));
    details.source = parser.value(QStringLiteral("source"));
    details.notesLines = notesLines;
    const report::Input input =
        report::reportInput(session, QStringLiteral("Corvale 2009"), details);

    const QString out = parser.value(QStringLiteral("out"));
    // The page size, the orientation and the already checked copy count all go to the writer
    // together.
    const FileError failure = report::writeReportPdf(
        out, input, QPageSize(page == QLatin1String("letter") ? QPageSize::Letter : QPageSize::A4),
        parser.isSet(QStringLiteral("landscape")) ? QPageLayout::Landscape : QPageLayout::Portrait, copies);
    // A write failure is printed as one line after the prefix, and the command returns 1.
    if (failure.isError()) {
        context.err << prefix << oneLine(failure) << "\n";
        return ExitProblems;
    }
    return ExitOk;
}
