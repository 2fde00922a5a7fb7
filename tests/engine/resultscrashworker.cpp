// A program killed part way through a save, at a named moment: opens a
// results file, deletes its first three records, appends two, and saves;
// at STEP it kills itself as kill -9 would. Exits with 3 when the save
// never reached STEP.
//
//   results_crash_worker FILE STEP

#include "engine/results/resultsdocument.h"
#include "engine/shared/crashpoint.h"

#include <QCoreApplication>

#include <csignal>
#include <cstring>

namespace {

const char *g_step = nullptr;

void crashAt(const char *step)
{
    if (std::strcmp(step, g_step) == 0)
        std::raise(SIGKILL);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    g_step = argv[2];
    ResultsDocument document;
    document.load(QString::fromLocal8Bit(argv[1]));
    for (int i = 0; i < 3; ++i)
        document.remove(0);
    for (const char *name : {"new 1", "new 2"}) {
        QStringList fields(ResultsFieldCount, QString());
        fields[SysIdField] = QStringLiteral("Q7R");
        fields[NameField] = QString::fromLatin1(name);
        document.append(ResultsRecord::fromFields(fields));
    }
    // The journal whole on the disk first, as it is a moment later.
    document.journalOnDisk();
    crashpoint::setHandlerForTests(crashAt);
    const ResultsDocument::Saved saved = document.save();
    return saved.error.isError() ? 1 : 3;
}
