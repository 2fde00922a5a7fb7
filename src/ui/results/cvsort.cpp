#include "ui/results/cvsort.h"

#include "engine/results/sortkeys.h"
#include "ui/shared/busycursor.h"
#include "ui/shared/designfonts.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
constexpr int kClientWidth = 338;
constexpr int kClientHeight = 126;
} // namespace

TSortForm::TSortForm(const QStringList &headings, QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("SortForm"));
    setWindowTitle(tr("Sort Results File"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    setFont(pointFont(QStringLiteral("MS Sans Serif"), 8));
    setFixedSize(kClientWidth, kClientHeight);

    m_groupBox = new QGroupBox(tr(" Sort by "), this);
    m_groupBox->setObjectName(QStringLiteral("GroupBox1"));
    m_groupBox->setGeometry(16, 8, 305, 65);

    m_comboBox = new QComboBox(m_groupBox);
    m_comboBox->setObjectName(QStringLiteral("ComboBox1"));
    m_comboBox->setEditable(false);
    m_comboBox->addItems(headings);
    m_comboBox->setGeometry(16, 24, 177, m_comboBox->sizeHint().height());
    m_comboBox->setCurrentIndex(headings.isEmpty() ? -1 : DateSortChoice);

    m_radioGroup = new QGroupBox(m_groupBox);
    m_radioGroup->setObjectName(QStringLiteral("RadioGroup1"));
    m_radioGroup->setGeometry(208, 0, 97, 65);
    m_ascending = new QRadioButton(tr("&Ascending"), m_radioGroup);
    m_ascending->setObjectName(QStringLiteral("AscendingButton"));
    m_descending = new QRadioButton(tr("&Descending"), m_radioGroup);
    m_descending->setObjectName(QStringLiteral("DescendingButton"));
    m_ascending->setChecked(true);
    // The two items share the frame's height, as in a radio group. No
    // margins: the frame is only 97 wide, and where the design font is
    // missing the fallback is wider.
    auto *items = new QVBoxLayout(m_radioGroup);
    items->setContentsMargins(0, 0, 0, 0);
    items->addWidget(m_ascending);
    items->addWidget(m_descending);

    m_okButton = new QPushButton(tr("OK"), this);
    m_okButton->setObjectName(QStringLiteral("OKButton"));
    m_okButton->setGeometry(80, 88, 75, 25);
    m_okButton->setDefault(true);
    connect(m_okButton, &QPushButton::clicked, this, &TSortForm::OKButtonClick);

    // Escape rejects the dialog as this button does.
    m_cancelButton = new QPushButton(tr("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("CancelButton"));
    m_cancelButton->setGeometry(184, 88, 75, 25);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    setTabOrder(m_comboBox, m_ascending);
    setTabOrder(m_ascending, m_descending);
    setTabOrder(m_descending, m_okButton);
    setTabOrder(m_okButton, m_cancelButton);
    m_comboBox->setFocus();
}

int TSortForm::choice() const
{
    return m_comboBox->currentIndex();
}

bool TSortForm::ascending() const
{
    return m_ascending->isChecked();
}

void TSortForm::OKButtonClick()
{
    const int column = sortChoiceColumn(choice());
    if (m_sorter && column >= 0) {
        BusyCursor busy;
        m_sorter(column, choice() == DateSortChoice, !ascending());
    }
    accept();
}

void TSortForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centred on the screen, not over the main window.
    if (QScreen *where = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(where->availableGeometry().center());
        move(frame.topLeft());
    }
}
