#pragma once

#include "ui/shared/userdialogs.h"

#include <QList>
#include <QString>
#include <QStringList>

// Answers the program's message boxes and file dialogs from a script and
// records what was shown. Installs itself for its lifetime.
class ScriptedDialogs final : public UserDialogs
{
public:
    enum class Kind { Warning, Error, Question, WarningQuestion, Information, QuestionDefaultNo };

    struct Shown
    {
        Kind kind;
        QString title;
        QString text;
    };

    ScriptedDialogs();
    ~ScriptedDialogs() override;

    // Answers for questions, used in order; Cancel when none is left.
    QList<Answer> answers;
    // File names for the file dialogs, in order; empty (cancel) when none is left.
    QStringList fileNames;

    // The print dialogs: answered with these; a non-empty file name makes
    // the printer write a PDF file.
    bool printAccepted = true;
    QString printFileName;
    int printCopies = 1;
    int printDialogs = 0;
    // The PDF file each print dialog offered.
    QStringList offeredPdfPaths;
    int setupDialogs = 0;

    // The export dialog: answered with exportChoice unless exportAccepted
    // is false; the choice it was opened with is kept.
    bool exportAccepted = true;
    ExportChoice exportChoice;
    QList<ExportChoice> exportDialogs;

    QList<Shown> shown;
    QList<FileDialogOptions> fileDialogs;
    int beeps = 0;

    QStringList texts(Kind kind) const;
    void clear();

    void beep() override;
    void warning(QWidget *parent, const QString &title, const QString &text) override;
    void information(QWidget *parent, const QString &title, const QString &text) override;
    void error(QWidget *parent, const QString &title, const QString &text) override;
    Answer question(QWidget *parent, const QString &title, const QString &text) override;
    Answer warningYesNoCancel(QWidget *parent, const QString &title, const QString &text) override;
    // Yes only when the next answer is Yes.
    bool confirmDefaultNo(QWidget *parent, const QString &title, const QString &text) override;
    QString openFileName(QWidget *parent, const FileDialogOptions &options) override;
    QString saveFileName(QWidget *parent, const FileDialogOptions &options) override;
    bool choosePrinter(QWidget *parent, QPrinter *printer, const QString &pdfPath) override;
    bool setUpPrinter(QWidget *parent, QPrinter *printer) override;
    bool chooseExport(QWidget *parent, ExportChoice *choice) override;

private:
    Answer nextAnswer();
    QString nextFileName(const FileDialogOptions &options);
};
