#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

// The one-page report of the current identification, laid out as a list of
// drawing operations in device pixels. Positions are hundredths of the
// printable area (H and V), so the page fills any paper size and
// orientation the same way; text is placed by its top-left corner.
namespace report {

struct FontSpec
{
    enum Family { Arial, TimesNewRoman };
    Family family = Arial;
    int pointSize = 10;
    bool boldItalic = false;

    bool operator==(const FontSpec &other) const
    {
        return family == other.family && pointSize == other.pointSize && boldItalic == other.boldItalic;
    }
    QString familyName() const;
};

struct TextSize
{
    int width = 0;
    int height = 0;
};

// Measures a text in a font on the printing device.
using Measure = std::function<TextSize(const FontSpec &font, const QString &text)>;

struct Op
{
    enum Kind { NewPage, PenWidth, Font, Text, Line, RoundRect };
    Kind kind = Text;
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    int ellipseWidth = 0;  // RoundRect: width of the corner ellipse
    int ellipseHeight = 0; // and its height
    int penWidth = 0;
    FontSpec font;
    QString text;

    bool operator==(const Op &other) const;
};

// The window's texts that the report prints.
struct Input
{
    struct Detail
    {
        QString label; // the label's caption; the report adds ":"
        QString value;
    };

    QString title;       // the main window's caption
    QString systemTitle; // the current system's title, as the status bar shows it
    Detail accNum;
    Detail date;
    Detail name;
    Detail specimen;
    Detail source;
    QString notesLabel;
    QStringList notesLines; // as the notes field displays them
    QString octalLabel;     // "Octal Code "
    QString octalCode;
    int numTests = 0; // of the current system; chooses the test layout
    std::vector<std::array<QString, 3>> tests; // result sign, short code, name
    std::array<std::array<QString, 16>, 6> table{}; // [column][row]
    QStringList comments; // the comment memo's lines
    // The number the archive keeps the issued report by (its entry's id),
    // small in the bottom margin, right; none when empty. Not part of the
    // report's kept input: a reprint is issued under a number of its own.
    QString reportNumber;
};

constexpr int PenPixels = 8;

// The operations for `copies` identical pages, a new page between them;
// none for copies of 0 or less.
std::vector<Op> layoutReport(const Input &input, int printableWidth, int printableHeight, int copies,
                             const Measure &measure);

QString describe(const Op &op);

} // namespace report
