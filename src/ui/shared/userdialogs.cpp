#include "userdialogs.h"

#include "results/exportform.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

namespace {

class WidgetDialogs final : public UserDialogs
{
public:
    void beep() override { QApplication::beep(); }

    void warning(QWidget *parent, const QString &title, const QString &text) override
    {
        QMessageBox::warning(parent, title, text, QMessageBox::Ok);
    }

    void information(QWidget *parent, const QString &title, const QString &text) override
    {
        QMessageBox::information(parent, title, text, QMessageBox::Ok);
    }

    void error(QWidget *parent, const QString &title, const QString &text) override
    {
        QMessageBox::critical(parent, title, text, QMessageBox::Ok);
    }

    Answer question(QWidget *parent, const QString &title, const QString &text) override
    {
        return ask(QMessageBox::Question, parent, title, text);
    }

    Answer warningYesNoCancel(QWidget *parent, const QString &title, const QString &text) override
    {
        return ask(QMessageBox::Warning, parent, title, text);
    }

    QString openFileName(QWidget *parent, const FileDialogOptions &options) override
    {
        QFileDialog dialog(parent, options.title, QString(), options.filter);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setDefaultSuffix(options.defaultSuffix);
        if (!options.initialName.isEmpty())
            dialog.selectFile(options.initialName);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().constFirst();
    }

    QString saveFileName(QWidget *parent, const FileDialogOptions &options) override
    {
        QFileDialog dialog(parent, options.title, QString(), options.filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(options.defaultSuffix);
        if (!options.initialName.isEmpty())
            dialog.selectFile(options.initialName);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().constFirst();
    }

    bool choosePrinter(QWidget *parent, QPrinter *printer) override
    {
        QPrintDialog dialog(printer, parent);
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
        if (dialog.exec() != QDialog::Accepted)
            return false;
        *choice = dialog.choice();
        return true;
    }

private:
    static Answer ask(QMessageBox::Icon icon, QWidget *parent, const QString &title, const QString &text)
    {
        QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
        QPushButton *yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
        QPushButton *no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
        QPushButton *cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        box.setDefaultButton(yes);
        box.setEscapeButton(cancel);
        box.exec();
        if (box.clickedButton() == yes)
            return Answer::Yes;
        if (box.clickedButton() == no)
            return Answer::No;
        return Answer::Cancel;
    }
};

UserDialogs *g_installed = nullptr;

} // namespace

UserDialogs &UserDialogs::instance()
{
    static WidgetDialogs real;
    return g_installed ? *g_installed : real;
}

void UserDialogs::setInstance(UserDialogs *dialogs)
{
    g_installed = dialogs;
}
