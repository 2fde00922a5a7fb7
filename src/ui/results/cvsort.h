#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>

class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

// The Sort dialog. One instance lives for the whole run, so it shows the
// column and direction chosen last time. OK hands the choice to the sorter
// that the main window gave, which reorders the review grid.
class TSortForm : public QDialog
{
    Q_OBJECT
public:
    using Sorter = std::function<void(int reviewGridColumn, bool isDateColumn, bool descending)>;

    // `headings`: the review grid's headings of the sortable columns, in
    // the list's order (Date first).
    explicit TSortForm(const QStringList &headings, QWidget *owner = nullptr);

    void setSorter(Sorter sorter) { m_sorter = std::move(sorter); }

    QGroupBox *GroupBox1() const { return m_groupBox; }
    QComboBox *ComboBox1() const { return m_comboBox; }
    QGroupBox *RadioGroup1() const { return m_radioGroup; }
    QRadioButton *ascendingButton() const { return m_ascending; }
    QRadioButton *descendingButton() const { return m_descending; }
    QPushButton *OKButton() const { return m_okButton; }
    QPushButton *CancelButton() const { return m_cancelButton; }

    int choice() const;
    bool ascending() const;

public slots:
    // Sorts with the chosen column and direction, then closes with OK.
    void OKButtonClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    Sorter m_sorter;
    QGroupBox *m_groupBox;
    QComboBox *m_comboBox;
    QGroupBox *m_radioGroup;
    QRadioButton *m_ascending;
    QRadioButton *m_descending;
    QPushButton *m_okButton;
    QPushButton *m_cancelButton;
};
