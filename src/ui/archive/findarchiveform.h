#pragma once

#include "engine/archive/archivesettings.h"
#include "engine/archive/archivestore.h"

#include <QDialog>

#include <functional>
#include <memory>

class ArchiveEntryModel;
class ArchiveSearch;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

// Find in Archive: the laboratory archive searched by accession number,
// name, days, organism and system, newest first. Recall and Print hand the
// chosen entry to the main window, which owns the identification and the
// printer. The dialog reads the archive in a thread of its own
// (ArchiveSearch): the window answers while a search waits for the
// archive. An entry that does not verify is listed in red, with the
// reason in its tool tip.
class FindArchiveForm : public QDialog
{
    Q_OBJECT
public:
    // More entries than this are not listed: the user narrows the search.
    static constexpr int ShownLimit = 500;

    explicit FindArchiveForm(QWidget *owner = nullptr);
    ~FindArchiveForm() override;

    // The archive crvle.ini names; a section that cannot be used is told
    // at each search, and nothing is searched.
    void setArchive(const archive::SettingsRead &settings);
    // Run before each search, in the search's thread: the window lets what
    // it has just recorded reach the archive first, so that a search finds
    // it. Set before the first search.
    void setBeforeSearch(std::function<void()> beforeSearch) { m_beforeSearch = std::move(beforeSearch); }
    // A search has been asked for and has not come back yet.
    bool searching() const;

    QLineEdit *accessionEdit() const { return m_accession; }
    QLineEdit *nameEdit() const { return m_name; }
    QCheckBox *fromCheck() const { return m_fromCheck; }
    QDateEdit *fromEdit() const { return m_from; }
    QCheckBox *toCheck() const { return m_toCheck; }
    QDateEdit *toEdit() const { return m_to; }
    QLineEdit *organismEdit() const { return m_organism; }
    QLineEdit *systemEdit() const { return m_system; }
    QPushButton *searchButton() const { return m_searchButton; }
    QTableView *entriesView() const { return m_view; }
    ArchiveEntryModel *entriesModel() const { return m_model; }
    QLabel *messageLabel() const { return m_message; }
    QPushButton *recallButton() const { return m_recallButton; }
    QPushButton *printButton() const { return m_printButton; }
    QPushButton *closeButton() const { return m_closeButton; }

    // The highlighted entry's row, or -1.
    int selectedRow() const;
    void selectRow(int row);

public slots:
    // Starts listing the entries the fields ask for; the list and the
    // message follow when the archive has answered.
    void search();
    // Hands the highlighted entry on for Recall or Print.
    void recallHighlighted();
    void printHighlighted();

signals:
    void recallRequested(const archive::Entry &entry);
    void printRequested(const archive::Entry &entry);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showMessage(const QString &text, bool problem);
    void enableEntryButtons();
    void showFound();

    archive::SettingsRead m_settings;
    ArchiveSearch *m_search = nullptr;
    std::function<void()> m_beforeSearch;

    QLineEdit *m_accession;
    QLineEdit *m_name;
    QCheckBox *m_fromCheck;
    QDateEdit *m_from;
    QCheckBox *m_toCheck;
    QDateEdit *m_to;
    QLineEdit *m_organism;
    QLineEdit *m_system;
    QPushButton *m_searchButton;
    QTableView *m_view;
    ArchiveEntryModel *m_model;
    QLabel *m_message;
    QPushButton *m_recallButton;
    QPushButton *m_printButton;
    QPushButton *m_closeButton;
};
