#pragma once

#include "engine/results/resultsexport.h"

#include <QDate>
#include <QString>

#include <optional>

class QPrinter;
class QWidget;

// Every message box and file dialog of the program goes through this one
// interface, so that tests can answer them ahead of time.
class UserDialogs
{
public:
    enum class Answer { Ok, Yes, No, Cancel };

    struct FileDialogOptions
    {
        QString title;
        QString filter;        // e.g. "Corvale Results Files (*.cvr)"
        QString defaultSuffix; // e.g. "cvr"
        QString initialName;
    };

    // What File > Export writes: the format and an optional date range.
    struct ExportChoice
    {
        resultsexport::Format format = resultsexport::Format::Csv;
        std::optional<QDate> from;
        std::optional<QDate> to;
    };

    virtual ~UserDialogs() = default;

    virtual void beep() = 0;
    // A warning with one OK button.
    virtual void warning(QWidget *parent, const QString &title, const QString &text) = 0;
    // A notice with one OK button.
    virtual void information(QWidget *parent, const QString &title, const QString &text) = 0;
    // An error with one OK button.
    virtual void error(QWidget *parent, const QString &title, const QString &text) = 0;
    // A question with Yes, No and Cancel; Escape answers Cancel.
    virtual Answer question(QWidget *parent, const QString &title, const QString &text) = 0;
    // A warning with Yes (default), No and Cancel; Escape answers Cancel.
    virtual Answer warningYesNoCancel(QWidget *parent, const QString &title, const QString &text) = 0;
    // A question with Yes and No where No, the default and Escape's answer,
    // leaves things as they are; true for Yes only.
    virtual bool confirmDefaultNo(QWidget *parent, const QString &title, const QString &text) = 0;
    // Empty when the user cancels.
    virtual QString openFileName(QWidget *parent, const FileDialogOptions &options) = 0;
    virtual QString saveFileName(QWidget *parent, const FileDialogOptions &options) = 0;
    // The print dialog for a one-page document: printer, copies; false when
    // cancelled. `pdfPath` is the file it offers when printing to a PDF
    // file.
    virtual bool choosePrinter(QWidget *parent, QPrinter *printer, const QString &pdfPath) = 0;
    // The printer and page set-up dialog; false when cancelled.
    virtual bool setUpPrinter(QWidget *parent, QPrinter *printer) = 0;
    // The export dialog, opened with `choice` and changing it; false when
    // cancelled.
    virtual bool chooseExport(QWidget *parent, ExportChoice *choice) = 0;

    // The dialogs in use; real ones unless a test installed its own.
    static UserDialogs &instance();
    // Installs `dialogs` (not owned); nullptr goes back to the real ones.
    static void setInstance(UserDialogs *dialogs);
};

// The title of the program's own message boxes.
inline constexpr char ProgramTitle[] = "Corvale 2009";
