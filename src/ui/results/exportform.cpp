#include "ui/results/exportform.h"

#include "engine/details/dateformat.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TExportForm::TExportForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ExportForm"));
    setWindowTitle(tr("Export Results"));

    auto *formatBox = new QGroupBox(tr("Format"), this);
    m_csv = new QRadioButton(tr("&CSV, each field exact (UTF-8)"), formatBox);
    m_spreadsheet = new QRadioButton(tr("CSV to open in a &spreadsheet (codes, odds and dates kept as text)"),
                                     formatBox);
    m_hl7 = new QRadioButton(tr("&HL7 v2.5.1 messages (ORU^R01)"), formatBox);
    m_fhir = new QRadioButton(tr("FHIR R4 &bundle (JSON)"), formatBox);
    m_csv->setObjectName(QStringLiteral("CsvRadio"));
    m_spreadsheet->setObjectName(QStringLiteral("SpreadsheetRadio"));
    m_hl7->setObjectName(QStringLiteral("Hl7Radio"));
    m_fhir->setObjectName(QStringLiteral("FhirRadio"));
    auto *formatLayout = new QVBoxLayout(formatBox);
    formatLayout->addWidget(m_csv);
    formatLayout->addWidget(m_spreadsheet);
    formatLayout->addWidget(m_hl7);
    formatLayout->addWidget(m_fhir);

    auto *rangeBox = new QGroupBox(tr("Records dated"), this);
    m_fromCheck = new QCheckBox(tr("&From"), rangeBox);
    m_toCheck = new QCheckBox(tr("&To"), rangeBox);
    m_fromCheck->setObjectName(QStringLiteral("FromCheck"));
    m_toCheck->setObjectName(QStringLiteral("ToCheck"));
    auto makeDateEdit = [rangeBox](const QString &name) {
        auto *edit = new QDateEdit(QDate::currentDate(), rangeBox);
        edit->setObjectName(name);
        edit->setDisplayFormat(dateformat::shortDateFormat());
        edit->setCalendarPopup(true);
        return edit;
    };
    m_fromEdit = makeDateEdit(QStringLiteral("FromDateEdit"));
    m_toEdit = makeDateEdit(QStringLiteral("ToDateEdit"));
    auto *note = new QLabel(tr("Both days included. Records whose date cannot be read are always "
                               "exported, marked as such."),
                            rangeBox);
    note->setWordWrap(true);
    m_rangeProblem = new QLabel(tr("The From date is later than the To date."), rangeBox);
    m_rangeProblem->setObjectName(QStringLiteral("RangeProblemLabel"));
    QPalette warning = m_rangeProblem->palette();
    warning.setColor(QPalette::WindowText, Qt::red);
    m_rangeProblem->setPalette(warning);
    auto *rangeLayout = new QGridLayout(rangeBox);
    rangeLayout->addWidget(m_fromCheck, 0, 0);
    rangeLayout->addWidget(m_fromEdit, 0, 1);
    rangeLayout->addWidget(m_toCheck, 1, 0);
    rangeLayout->addWidget(m_toEdit, 1, 1);
    rangeLayout->addWidget(note, 2, 0, 1, 2);
    rangeLayout->addWidget(m_rangeProblem, 3, 0, 1, 2);
    rangeLayout->setColumnStretch(1, 1);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->button(QDialogButtonBox::Ok)->setText(tr("&Export..."));
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(formatBox);
    layout->addWidget(rangeBox);
    layout->addWidget(m_buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Wide enough for the title bar to show the whole title.
    formatBox->setMinimumWidth(fontMetrics().horizontalAdvance(windowTitle()) * 2 + 120);

    for (QCheckBox *check : {m_fromCheck, m_toCheck})
        connect(check, &QCheckBox::toggled, this, &TExportForm::updateState);
    for (QDateEdit *edit : {m_fromEdit, m_toEdit})
        connect(edit, &QDateEdit::dateChanged, this, &TExportForm::updateState);
    m_csv->setChecked(true);
    updateState();
}

void TExportForm::setChoice(const UserDialogs::ExportChoice &choice)
{
    switch (choice.format) {
    case resultsexport::Format::Csv:
        m_csv->setChecked(true);
        break;
    case resultsexport::Format::CsvSpreadsheet:
        m_spreadsheet->setChecked(true);
        break;
    case resultsexport::Format::Hl7:
        m_hl7->setChecked(true);
        break;
    case resultsexport::Format::Fhir:
        m_fhir->setChecked(true);
        break;
    }
    m_fromCheck->setChecked(choice.from.has_value());
    m_toCheck->setChecked(choice.to.has_value());
    if (choice.from)
        m_fromEdit->setDate(*choice.from);
    if (choice.to)
        m_toEdit->setDate(*choice.to);
    updateState();
}

UserDialogs::ExportChoice TExportForm::choice() const
{
    UserDialogs::ExportChoice choice;
    choice.format = m_hl7->isChecked()           ? resultsexport::Format::Hl7
                    : m_fhir->isChecked()        ? resultsexport::Format::Fhir
                    : m_spreadsheet->isChecked() ? resultsexport::Format::CsvSpreadsheet
                                                 : resultsexport::Format::Csv;
    if (m_fromCheck->isChecked())
        choice.from = m_fromEdit->date();
    if (m_toCheck->isChecked())
        choice.to = m_toEdit->date();
    return choice;
}

void TExportForm::updateState()
{
    m_fromEdit->setEnabled(m_fromCheck->isChecked());
    m_toEdit->setEnabled(m_toCheck->isChecked());
    const bool backwards =
        m_fromCheck->isChecked() && m_toCheck->isChecked() && m_fromEdit->date() > m_toEdit->date();
    m_rangeProblem->setVisible(backwards);
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(!backwards);
}
