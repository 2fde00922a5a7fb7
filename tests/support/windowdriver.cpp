// The program's main window in a process of its own, driven line by line
// from standard input, for tests of several programs on one folder. It
// starts as the program does (in the working folder it is started in),
// with the real message boxes: every box that opens is answered with
// Enter, its default button, and reported on standard output.
//
// Commands, one a line; each is acknowledged with "ok" when done:
//   type OBJECTNAME TEXT   types TEXT into the named field (replacing it)
//   action OBJECTNAME      triggers the named menu command
//   close                  closes the window as the user would
//   show OBJECTNAME        reports the named label's text and tool tip
//   crash-at STEP          dies as kill -9 would when a save reaches STEP
//                          (see crashpoint.h)
// Output lines: "ready", "ok", "box<TAB>TITLE<TAB>TEXT",
// "label<TAB>TEXT<TAB>TOOLTIP", "closed".

#include "app/cvunit1.h"
#include "engine/shared/crashpoint.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

void say(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

std::string g_crashStep;

void crashAt(const char *step)
{
    if (g_crashStep == step)
        std::raise(SIGKILL);
}

class Driver : public QObject
{
public:
    Driver()
    {
        connect(&m_input, &QSocketNotifier::activated, this, &Driver::readInput);
        connect(&m_tick, &QTimer::timeout, this, &Driver::tick);
        m_tick.start(20);
        // Made once the loop runs, so that boxes shown while the window is
        // made are answered too.
        QTimer::singleShot(0, this, [this] {
            m_form = std::make_unique<TForm1>();
            m_form->createSortForm();
            m_form->show();
            m_made = true;
        });
    }

private:
    void readInput()
    {
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            m_input.setEnabled(false);
            return;
        }
        m_pending += QByteArray(buffer, got);
        qsizetype end;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            m_queue << QString::fromUtf8(m_pending.left(end));
            m_pending.remove(0, end + 1);
        }
    }

    void tick()
    {
        if (!m_ready) {
            // Boxes shown at start-up come first.
            if (!answerBox() && m_made) {
                m_ready = true;
                say(QStringLiteral("ready"));
            }
            return;
        }
        if (answerBox() || m_busy || m_queue.isEmpty())
            return;
        m_busy = true;
        // Not from this timer's own slot: a timer does not fire again while
        // its slot runs, and the boxes the command opens need it.
        QTimer::singleShot(0, this, [this] {
            run(m_queue.takeFirst());
            m_busy = false;
        });
    }

    // Presses Enter on an open message box; false when none is open.
    bool answerBox()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return false;
        if (box != m_answered) {
            m_answered = box;
            say(QStringLiteral("box\t%1\t%2").arg(box->windowTitle(), box->text().replace(QLatin1Char('\n'), QLatin1Char(' '))));
        }
        // Until it has taken the key: a box just opened may not yet.
        if (box->isVisible())
            QTest::keyClick(box, Qt::Key_Return);
        return true;
    }

    void run(const QString &command)
    {
        const QString verb = command.section(QLatin1Char(' '), 0, 0);
        const QString name = command.section(QLatin1Char(' '), 1, 1);
        if (verb == QLatin1String("type")) {
            const QString text = command.section(QLatin1Char(' '), 2);
            QWidget *widget = m_form->findChild<QWidget *>(name);
            QLineEdit *edit = qobject_cast<QLineEdit *>(widget);
            if (auto *combo = qobject_cast<QComboBox *>(widget))
                edit = combo->lineEdit();
            if (!edit) {
                say(QStringLiteral("error no field ") + name);
                return;
            }
            edit->clear();
            QTest::keyClicks(edit, text);
        } else if (verb == QLatin1String("action")) {
            QAction *action = m_form->findChild<QAction *>(name);
            if (!action || !action->isEnabled()) {
                say(QStringLiteral("error no command ") + name);
                return;
            }
            action->trigger();
        } else if (verb == QLatin1String("show")) {
            auto *label = m_form->findChild<QLabel *>(name);
            if (!label) {
                say(QStringLiteral("error no label ") + name);
                return;
            }
            say(QStringLiteral("label\t%1\t%2").arg(label->text(), label->toolTip().replace(QLatin1Char('\n'), QLatin1Char(' '))));
        } else if (verb == QLatin1String("crash-at")) {
            g_crashStep = name.toStdString();
            crashpoint::setHandlerForTests(crashAt);
        } else if (verb == QLatin1String("close")) {
            if (m_form->close()) {
                m_form.reset(); // the word lists are written as the window goes
                say(QStringLiteral("closed"));
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
                return;
            }
        }
        say(QStringLiteral("ok"));
    }

    std::unique_ptr<TForm1> m_form;
    QSocketNotifier m_input{STDIN_FILENO, QSocketNotifier::Read};
    QTimer m_tick;
    QByteArray m_pending;
    QStringList m_queue;
    // Gone with its box: a new box may come at the same address.
    QPointer<QMessageBox> m_answered;
    bool m_made = false;
    bool m_ready = false;
    bool m_busy = false;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Corvale"));
    QApplication::setApplicationName(QStringLiteral("corvale"));
    QApplication::setQuitOnLastWindowClosed(false);
    Driver driver;
    return app.exec();
}
