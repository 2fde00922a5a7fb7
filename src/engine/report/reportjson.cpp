/*
 * Turns a report's Input into compact JSON text and back, so that an archived report can be
 * printed again from the very texts it was first laid out with. toJson writes each member of Input
 * except reportNumber under a fixed name, together with a version member. fromJson parses the text
 * and checks the version, then reads each member through Reader. Reader records only the first
 * member that is missing or of the wrong type, and any failed check refuses the whole text. The
 * bound on numTests comes from SystemConfig::MaxTests, and the table must have exactly Input's 6
 * columns of 16 cells.
 */
#include "engine/report/reportjson.h"

#include "engine/config/systemconfig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace report {

namespace {

// The members by name; a later version may add members, never change one.
constexpr char kVersion[] = "version";
// toJson writes this value into each text; fromJson accepts versions 1 through it and refuses any
// higher one.
constexpr int kCurrentVersion = 1;

// Copies the list in order; an empty list gives an empty array, which textList accepts on reading.
QJsonArray strings(const QStringList &list)
{
    QJsonArray array;
    for (const QString &text : list)
        array.append(text);
    return array;
}

// The object's shape, string members "label" and "value", is the one detailOf requires when
// reading.
QJsonObject detail(const Input::Detail &detail)
{
    return QJsonObject{{QStringLiteral("label"), detail.label}, {QStringLiteral("value"), detail.value}};
}

// Reading: every member must be there with the right type, so that a
// damaged text is refused rather than printed with blanks.
struct Reader
{
    // Stays empty until the first failure; later failures leave it alone, so the refusal names the
    // earliest member found wrong in reading order.
    QString error;

    // A missing member reads as undefined and fails here, but toString() still returns an empty
    // string so that reading can go on to the end.
    QString text(const QJsonObject &object, const char *key)
    {
        const QJsonValue value = object.value(QLatin1String(key));
        if (!value.isString())
            fail(key);
        return value.toString();
    }
    // Each non-string item is recorded as a failure yet still appended as empty text; only a
    // missing or non-array member returns an empty list at once.
    QStringList textList(const QJsonObject &object, const char *key)
    {
        const QJsonValue value = object.value(QLatin1String(key));
        QStringList list;
        if (!value.isArray()) {
            fail(key);
            return list;
        }
        for (const QJsonValue &item : value.toArray()) {
            if (!item.isString())
                fail(key);
            list << item.toString();
        }
        return list;
    }
    // A failure returns an empty Detail; inside the object, text() checks "label" and "value" in
    // turn.
    Input::Detail detailOf(const QJsonObject &object, const char *key)
    {
        const QJsonValue value = object.value(QLatin1String(key));
        if (!value.isObject()) {
            fail(key);
            return {};
        }
        return {text(value.toObject(), "label"), text(value.toObject(), "value")};
    }
    // For example, fail("date") on an empty error gives: the member "date" is missing or not of
    // its kind.
    void fail(const char *key)
    {
        if (error.isEmpty())
            error = QStringLiteral("the member \"%1\" is missing or not of its kind").arg(QLatin1String(key));
    }
};

} // namespace

// Each test becomes an array of exactly three strings and the table an array of 6 column arrays of
// 16 cells each, the shapes fromJson checks.
QByteArray toJson(const Input &input)
{
    QJsonArray tests;
    for (const std::array<QString, 3> &test : input.tests)
        tests.append(QJsonArray{test[0], test[1], test[2]});
    QJsonArray table;
    for (const std::array<QString, 16> &column : input.table) {
        QJsonArray cells;
        for (const QString &cell : column)
            cells.append(cell);
        table.append(cells);
    }
    const QJsonObject object{{QLatin1String(kVersion), kCurrentVersion},
                             {QStringLiteral("title"), input.title},
                             {QStringLiteral("systemTitle"), input.systemTitle},
                             {QStringLiteral("accNum"), detail(input.accNum)},
                             {QStringLiteral("date"), detail(input.date)},
                             {QStringLiteral("name"), detail(input.name)},
                             {QStringLiteral("specimen"), detail(input.specimen)},
                             {QStringLiteral("source"), detail(input.source)},
                             {QStringLiteral("notesLabel"), input.notesLabel},
                             {QStringLiteral("notesLines"), strings(input.notesLines)},
                             {QStringLiteral("octalLabel"), input.octalLabel},
                             {QStringLiteral("octalCode"), input.octalCode},
                             {QStringLiteral("numTests"), input.numTests},
                             {QStringLiteral("tests"), tests},
                             {QStringLiteral("table"), table},
                             {QStringLiteral("comments"), strings(input.comments)}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<Input> fromJson(const QByteArray &json, QString *error)
{
    // Every refusal goes through here: the reason is wrapped in one sentence when the caller
    // passed `error`, and nullopt is returned either way.
    auto refuse = [error](const QString &why) {
        if (error)
            *error = QStringLiteral("The kept report cannot be read: %1.").arg(why);
        return std::nullopt;
    };
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    // Text that is not JSON reports the parser's own message; valid JSON whose top level is an
    // array or a scalar is refused as not an object.
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return refuse(parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                                   : QStringLiteral("it is not an object"));
    const QJsonObject object = document.object();
    // A missing or non-numeric version reads as 0 and is refused; the message shows the raw value,
    // so a stored 2 against kCurrentVersion 1 gives "its version 2 is not one this program knows
    // (1 to 1)".
    const int version = object.value(QLatin1String(kVersion)).toInt(0);
    if (version < 1 || version > kCurrentVersion)
        return refuse(QStringLiteral("its version %1 is not one this program knows (1 to %2)")
                          .arg(object.value(QLatin1String(kVersion)).toVariant().toString())
                          .arg(kCurrentVersion));
    // Every member is read even after a failure; the checks below that set reader.error directly
    // do so only while it is empty, keeping the first reason.
    Reader reader;
    Input input;
    input.title = reader.text(object, "title");
    input.systemTitle = reader.text(object, "systemTitle");
    input.accNum = reader.detailOf(object, "accNum");
    input.date = reader.detailOf(object, "date");
    input.name = reader.detailOf(object, "name");
    input.specimen = reader.detailOf(object, "specimen");
    input.source = reader.detailOf(object, "source");
    input.notesLabel = reader.text(object, "notesLabel");
    input.notesLines = reader.textList(object, "notesLines");
    input.octalLabel = reader.text(object, "octalLabel");
    input.octalCode = reader.text(object, "octalCode");
    const QJsonValue numTests = object.value(QLatin1String("numTests"));
    // A system has at most MaxTests strip tests: more would be printed over
    // the identification table and off the page.
    input.numTests = numTests.toInt(-1);
    // A missing or non-numeric member makes numTests -1 and is recorded as a type failure; only a
    // number outside 0 to MaxTests gets the range message.
    if (!numTests.isDouble())
        reader.fail("numTests");
    else if ((input.numTests < 0 || input.numTests > SystemConfig::MaxTests) && reader.error.isEmpty())
        reader.error = QStringLiteral("numTests %1 is not from 0 to %2")
                           .arg(numTests.toVariant().toString())
                           .arg(SystemConfig::MaxTests);
    const QJsonValue tests = object.value(QLatin1String("tests"));
    if (!tests.isArray())
        reader.fail("tests");
    // qMax keeps a negative numTests from acting as the bound. With numTests 12, a tests array of
    // 13 entries is refused.
    if (tests.toArray().size() > qMax(input.numTests, 0) && reader.error.isEmpty())
        reader.error = QStringLiteral("it holds %1 tests, more than its system's %2")
                           .arg(tests.toArray().size())
                           .arg(input.numTests);
    // The first entry that is not an array of three strings stops the loop; entries before it stay
    // in input.tests, but the text is refused anyway.
    for (const QJsonValue &test : tests.toArray()) {
        const QJsonArray parts = test.toArray();
        if (!test.isArray() || parts.size() != 3 || !parts[0].isString() || !parts[1].isString()
            || !parts[2].isString()) {
            reader.fail("tests");
            break;
        }
        input.tests.push_back({parts[0].toString(), parts[1].toString(), parts[2].toString()});
    }
    // A missing or non-array table reads as an empty array and so fails the count of 6 columns.
    const QJsonArray table = object.value(QLatin1String("table")).toArray();
    if (table.size() != int(input.table.size()))
        reader.fail("table");
    // Bounded by both sizes, so a short table is read only as far as it goes; each column must
    // hold the 16 rows of input.table[0].
    for (int column = 0; column < int(input.table.size()) && column < table.size(); ++column) {
        const QJsonArray cells = table[column].toArray();
        if (cells.size() != int(input.table[0].size())) {
            reader.fail("table");
            break;
        }
        for (int row = 0; row < cells.size(); ++row) {
            if (!cells[row].isString())
                reader.fail("table");
            input.table[size_t(column)][size_t(row)] = cells[row].toString();
        }
    }
    input.comments = reader.textList(object, "comments");
    // Any recorded failure refuses the whole text, so a partly read Input is never returned.
    if (!reader.error.isEmpty())
        return refuse(reader.error);
    return input;
}

} // namespace report
