/*
 * Implements every dialog of the program with Qt widgets behind the UserDialogs interface, and
 * decides which implementation instance() hands out. Message boxes go through tell (one OK button)
 * or ask (Yes, No, Cancel); both show plain text and take the parent as owner only while it is
 * visible. File, print, page set-up and export dialogs run modally and report a cancel as an empty
 * name or false. setInstance swaps in another implementation until it is given nullptr.
 */
#include "ui/shared/userdialogs.h"

#include "ui/results/exportform.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

namespace {

// A box stands over its window when the window is on screen; before it is
// (messages of the main window's creation), the window's place is still
// its design place, and the box stands in the middle of the screen.
QWidget *shownOwner(QWidget *parent)
{
    return parent && parent->isVisible() ? parent : nullptr;
}

class WidgetDialogs final : public UserDialogs
{
public:
    void beep() override { QApplication::beep(); }

    void warning(QWidget *parent, const QString &title, const QString &text) override
    {
        tell(QMessageBox::Warning, parent, title, text);
    }

    void information(QWidget *parent, const QString &title, const QString &text) override
    {
        tell(QMessageBox::Information, parent, title, text);
    }

    void error(QWidget *parent, const QString &title, const QString &text) override
    {
        tell(QMessageBox::Critical, parent, title, text);
    }

    Answer question(QWidget *parent, const QString &title, const QString &text) override
    {
        return ask(QMessageBox::Question, parent, title, text);
    }

    Answer warningYesNoCancel(QWidget *parent, const QString &title, const QString &text) override
    {
        return ask(QMessageBox::Warning, parent, title, text);
    }

    bool confirmDefaultNo(QWidget *parent, const QString &title, const QString &text) override
    {
        // The buttons are added by hand so that their captions are translated and keep their "&"
        // access keys. Only a click on Yes returns true: Enter, Escape or closing the box in any
        // other way all come back as No.
        QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, shownOwner(parent));
        box.setTextFormat(Qt::PlainText);
        QPushButton *yes = box.addButton(QCoreApplication::translate("UserDialogs", "&Yes"), QMessageBox::YesRole);
        QPushButton *no = box.addButton(QCoreApplication::translate("UserDialogs", "&No"), QMessageBox::NoRole);
        box.setDefaultButton(no);
        box.setEscapeButton(no);
        box.exec();
        return box.clickedButton() == yes;
    }

    QString openFileName(QWidget *parent, const FileDialogOptions &options) override
    {
        QFileDialog dialog(parent, options.title, QString(), options.filter);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setDefaultSuffix(options.defaultSuffix);
        if (!options.initialName.isEmpty())
            dialog.selectFile(options.initialName);
        // A dialog accepted with no file selected returns an empty name, just as a cancel does, so
        // callers cannot tell the two apart.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().constFirst();
    }

    QString saveFileName(QWidget *parent, const FileDialogOptions &options) override
    {
        QFileDialog dialog(parent, options.title, QString(), options.filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // Qt appends the default suffix to a typed name that has none: with "cvr", typing "june"
        // gives "june.cvr".
        dialog.setDefaultSuffix(options.defaultSuffix);
        if (!options.initialName.isEmpty())
            dialog.selectFile(options.initialName);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().constFirst();
    }

    bool choosePrinter(QWidget *parent, QPrinter *printer, const QString &pdfPath) override
    {
        QPrintDialog dialog(printer, parent);
        // The dialog's own offer is a fixed file in the home folder, or the
        // last report written; each report is offered a file of its own.
        if (auto *fileName = dialog.findChild<QLineEdit *>(QStringLiteral("filename")))
            fileName->setText(QDir::toNativeSeparators(pdfPath));
        // The report is one page. Pinning the range to 1..1 and turning off selection, page range
        // and current page leaves only the printer and the number of copies to choose.
        dialog.setMinMax(1, 1);
        dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
        dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
        return dialog.exec() == QDialog::Accepted;
    }

    bool setUpPrinter(QWidget *parent, QPrinter *printer) override
    {
        QPageSetupDialog dialog(printer, parent);
        return dialog.exec() == QDialog::Accepted;
    }

    bool chooseExport(QWidget *parent, ExportChoice *choice) override
    {
        TExportForm dialog(parent);
        dialog.setChoice(*choice);
        // The caller's choice is written back only on OK, so a cancelled dialog leaves it exactly
        // as it was passed in.
        if (dialog.exec() != QDialog::Accepted)
            return false;
        *choice = dialog.choice();
        return true;
    }

private:
    // Messages quote files and fields ("<b>" in a caption, a record's
    // text); they are shown as written, never as markup.
    static void tell(QMessageBox::Icon icon, QWidget *parent, const QString &title, const QString &text)
    {
        QMessageBox box(icon, title, text, QMessageBox::Ok, shownOwner(parent));
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }

    static Answer ask(QMessageBox::Icon icon, QWidget *parent, const QString &title, const QString &text)
    {
        QMessageBox box(icon, title, text, QMessageBox::NoButton, shownOwner(parent));
        box.setTextFormat(Qt::PlainText);
        QPushButton *yes = box.addButton(QCoreApplication::translate("UserDialogs", "&Yes"), QMessageBox::YesRole);
        QPushButton *no = box.addButton(QCoreApplication::translate("UserDialogs", "&No"), QMessageBox::NoRole);
        QPushButton *cancel = box.addButton(QCoreApplication::translate("UserDialogs", "Cancel"), QMessageBox::RejectRole);
        // question and warningYesNoCancel share this box, so Enter answers Yes in both.
        box.setDefaultButton(yes);
        box.setEscapeButton(cancel);
        box.exec();
        if (box.clickedButton() == yes)
            return Answer::Yes;
        if (box.clickedButton() == no)
            return Answer::No;
        // Anything other than a click on Yes or No counts as Cancel. That includes Escape and the
        // window's close button.
        return Answer::Cancel;
    }
};

// The test's dialogs, not owned here; while this is null, instance() returns the widget dialogs.
UserDialogs *g_installed = nullptr;

} // namespace

UserDialogs &UserDialogs::instance()
{
    // Built on the first call whether or not a test has installed its own dialogs. WidgetDialogs
    // holds no state, so one instance serves every caller.
    static WidgetDialogs real;
    return g_installed ? *g_installed : real;
}

void UserDialogs::setInstance(UserDialogs *dialogs)
{
    // Only the pointer is kept, so the caller must keep its dialogs alive until it calls this
    // again with nullptr.
    g_installed = dialogs;
}
