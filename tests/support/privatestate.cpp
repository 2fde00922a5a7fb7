// Each test program keeps recovery journals and safety copies in a state
// folder of its own, made fresh at its start and removed at its end, so
// that what one test leaves behind (a window gone without saving, as in a
// crash) is never offered to another. Tests that need their own set
// XDG_STATE_HOME (LOCALAPPDATA on Windows) themselves.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

struct PrivateState
{
    QTemporaryDir folder{QDir::tempPath() + QStringLiteral("/corvale-test-state-XXXXXX")};

    PrivateState()
    {
        if (!folder.isValid())
            return;
#ifdef Q_OS_WIN
        qputenv("LOCALAPPDATA", QDir::toNativeSeparators(folder.path()).toLocal8Bit());
#else
        qputenv("XDG_STATE_HOME", QFile::encodeName(folder.path()));
#endif
    }
};

const PrivateState privateState;

} // namespace
