#pragma once

#include "ui/shared/userdialogs.h"

#include <QDialog>

class QCheckBox;
class QDateEdit;
class QDialogButtonBox;
class QLabel;
class QRadioButton;

// File > Export: the format, and a date range the records' dates are
// held to.
class TExportForm : public QDialog
{
    Q_OBJECT
public:
    explicit TExportForm(QWidget *parent = nullptr);

    void setChoice(const UserDialogs::ExportChoice &choice);
    UserDialogs::ExportChoice choice() const;

private:
    void updateState();

    QRadioButton *m_csv;
    QRadioButton *m_spreadsheet;
    QRadioButton *m_hl7;
    QRadioButton *m_fhir;
    QCheckBox *m_fromCheck;
    QCheckBox *m_toCheck;
    QDateEdit *m_fromEdit;
    QDateEdit *m_toEdit;
    QLabel *m_rangeProblem;
    QDialogButtonBox *m_buttons;
};
