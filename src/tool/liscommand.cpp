// corvale-tool lis: the messages for the laboratory information system
// that wait on this workstation, or that it refused.

#include "tool/toolcommand.h"
#include "tool/toolsession.h"

#include "engine/lis/lisoutbox.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

namespace {

// A TSV cell: the characters that would end it become blanks.
QString cell(QString text)
{
    // The text is taken by value and changed in place, character by character. For example "bed
    // 3\tleft" becomes "bed 3 left", so each message stays one row of seven columns.
    for (QChar &ch : text) {
        if (ch == QLatin1Char('\t') || ch == QLatin1Char('\r') || ch == QLatin1Char('\n'))
            ch = QLatin1Char(' ');
    }
    return text;
}

// Lists the kept messages as TSV on standard output and a count on standard error. Only a failure
// to read the outbox returns 1.
int runQueue(const QStringList &arguments, ToolContext &context)
{
    const QString prefix = QStringLiteral("corvale-tool lis queue: ");
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Lists the messages for the LIS kept on this workstation, oldest first, as TSV with a\n"
        "header row: Slot, State (waiting: not yet accepted; refused: the LIS answered AE or\n"
        "AR, and the message is kept), Made (when the command ran), Control ID (MSH-10),\n"
        "Accession, Status (F final, C corrected, W withdrawn) and Answer (the LIS's answer\n"
        "to a refused message). The program sends waiting messages by itself. Exit status 0\n"
        "(also when nothing is kept), 1 when the messages cannot be read, 2 on bad usage."));
    parser.addOption({QStringLiteral("outbox"),
                      QStringLiteral("The file that keeps them (default: this user's, in the state folder)."),
                      QStringLiteral("FILE")});
    if (const int exit = parseOrExit(parser, arguments, context, QStringLiteral("lis queue")); exit >= 0)
        return exit;
    if (!noArguments(parser, prefix, context))
        return ExitUsage;
    // --outbox overrides the default path, which is used unchanged otherwise.
    const QString path = parser.isSet(QStringLiteral("outbox")) ? parser.value(QStringLiteral("outbox"))
                                                                : lis::Outbox::defaultPath();
    // The header row comes before the existence check, so even an empty listing still has its
    // header.
    context.out << "Slot\tState\tMade\tControl ID\tAccession\tStatus\tAnswer\n";
    // Nothing was ever kept: nothing to list, and no file is made for it.
    if (!QFileInfo::exists(path)) {
        context.err << "0 messages kept (0 waiting, 0 refused).\n";
        return ExitOk;
    }
    // The outbox is opened only when its file exists, so listing never makes one.
    lis::Outbox outbox(path);
    QString error;
    // An empty optional comes with error filled in. That text is printed after the prefix and the
    // command returns 1.
    const std::optional<std::vector<lis::Message>> messages = outbox.all(&error);
    if (!messages) {
        context.err << prefix << error << "\n";
        return ExitProblems;
    }
    int refused = 0;
    // A message counts as waiting in every state except Refused.
    for (const lis::Message &message : *messages) {
        const bool isRefused = message.state == lis::MessageState::Refused;
        refused += isRefused ? 1 : 0;
        // Only the accession and the answer pass through cell. Slot, time, control ID and status
        // are written as they are.
        context.out << message.slot << "\t" << (isRefused ? "refused" : "waiting") << "\t"
                    << message.made.toString(Qt::ISODateWithMs) << "\t" << message.controlId << "\t"
                    << cell(message.accession) << "\t" << message.status << "\t" << cell(message.answer) << "\n";
    }
    // The waiting count is derived, not counted: five kept with two refused prints "5 messages
    // kept (3 waiting, 2 refused)".
    context.err << QStringLiteral("%1 messages kept (%2 waiting, %3 refused).\n")
                       .arg(messages->size())
                       .arg(int(messages->size()) - refused)
                       .arg(refused);
    return ExitOk;
}

} // namespace

// Dispatches on the first argument. Only "queue" is a subcommand, and it gets the remaining
// arguments without its own name.
int runLis(const QStringList &arguments, ToolContext &context)
{
    const QString usage = QStringLiteral(
        "Usage: corvale-tool lis queue [--outbox FILE]\n\n"
        "Live sending to the laboratory information system ([LIS] in crvle.ini): \"queue\"\n"
        "lists the messages that wait on this workstation or that the LIS refused.\n");
    // With no subcommand, the usage goes to standard error with exit 2. --help or -h sends the
    // same text to standard output with exit 0.
    if (arguments.isEmpty()) {
        context.err << usage;
        return ExitUsage;
    }
    const QString name = arguments.constFirst();
    if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
        context.out << usage;
        return ExitOk;
    }
    if (name == QLatin1String("queue"))
        return runQueue(arguments.mid(1), context);
    context.err << "corvale-tool lis: unknown subcommand \"" << name << "\"\n\n" << usage;
    return ExitUsage;
}
