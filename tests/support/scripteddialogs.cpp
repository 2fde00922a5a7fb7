#include "scripteddialogs.h"

#include <QPrinter>

ScriptedDialogs::ScriptedDialogs()
{
    UserDialogs::setInstance(this);
}

ScriptedDialogs::~ScriptedDialogs()
{
    UserDialogs::setInstance(nullptr);
}

QStringList ScriptedDialogs::texts(Kind kind) const
{
    QStringList result;
    for (const Shown &s : shown) {
        if (s.kind == kind)
            result << s.text;
    }
    return result;
}

void ScriptedDialogs::clear()
{
    shown.clear();
    fileDialogs.clear();
    beeps = 0;
}

void ScriptedDialogs::beep()
{
    ++beeps;
}

void ScriptedDialogs::warning(QWidget *, const QString &title, const QString &text)
{
    shown.append({Kind::Warning, title, text});
}

void ScriptedDialogs::information(QWidget *, const QString &title, const QString &text)
{
    shown.append({Kind::Information, title, text});
}

void ScriptedDialogs::error(QWidget *, const QString &title, const QString &text)
{
    shown.append({Kind::Error, title, text});
}

UserDialogs::Answer ScriptedDialogs::question(QWidget *, const QString &title, const QString &text)
{
    shown.append({Kind::Question, title, text});
    return nextAnswer();
}

UserDialogs::Answer ScriptedDialogs::warningYesNoCancel(QWidget *, const QString &title, const QString &text)
{
    shown.append({Kind::WarningQuestion, title, text});
    return nextAnswer();
}

bool ScriptedDialogs::confirmDefaultNo(QWidget *, const QString &title, const QString &text)
{
    shown.append({Kind::QuestionDefaultNo, title, text});
    return nextAnswer() == Answer::Yes;
}

QString ScriptedDialogs::openFileName(QWidget *, const FileDialogOptions &options)
{
    return nextFileName(options);
}

QString ScriptedDialogs::saveFileName(QWidget *, const FileDialogOptions &options)
{
    return nextFileName(options);
}

UserDialogs::Answer ScriptedDialogs::nextAnswer()
{
    return answers.isEmpty() ? Answer::Cancel : answers.takeFirst();
}

QString ScriptedDialogs::nextFileName(const FileDialogOptions &options)
{
    fileDialogs.append(options);
    return fileNames.isEmpty() ? QString() : fileNames.takeFirst();
}

bool ScriptedDialogs::choosePrinter(QWidget *, QPrinter *printer, const QString &pdfPath)
{
    ++printDialogs;
    offeredPdfPaths << pdfPath;
    if (!printFileName.isEmpty()) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(printFileName);
    }
    printer->setCopyCount(printCopies);
    return printAccepted;
}

bool ScriptedDialogs::setUpPrinter(QWidget *, QPrinter *)
{
    ++setupDialogs;
    return printAccepted;
}

bool ScriptedDialogs::chooseExport(QWidget *, ExportChoice *choice)
{
    exportDialogs << *choice;
    if (!exportAccepted)
        return false;
    *choice = exportChoice;
    return true;
}
