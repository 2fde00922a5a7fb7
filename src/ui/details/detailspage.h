#pragma once

#include "details/wordlist.h"

#include <QObject>
#include <QString>
#include <QStringList>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QWidget;

// The patient and specimen details page: the behaviour of its fields, the
// tool bar mirrors of the accession number and name, the two pick lists
// with their context menus and word-list files, and the four-line notes.
// The window creates the controls; the details live in them.
class DetailsPage : public QObject
{
    Q_OBJECT
public:
    struct Controls
    {
        QLineEdit *accNumEdit = nullptr;
        QLineEdit *nameEdit = nullptr;
        QComboBox *specCombo = nullptr;
        QComboBox *sourceCombo = nullptr;
        QPlainTextEdit *userNotesMemo = nullptr;
        QLineEdit *dateEdit = nullptr;
        QPushButton *clearButton = nullptr;
        QLabel *accDisplayLabel = nullptr;
        QLabel *nameDisplayLabel = nullptr;
    };

    // The typing limits are the fields' maxLength as the window set them.
    // `window` is the parent of the menus and message boxes.
    DetailsPage(const Controls &controls, QWidget *window);

    // Start-up: "Specimen.cvw" and "Source.cvw" in `workDir` replace the
    // built-in lists when they exist.
    void loadWordLists(const QString &workDir);
    // Shutdown: writes "Specimen.cvw", then "Source.cvw". A failure shows
    // "Cannot create file <name>." and ends the saving; false then.
    bool saveWordLists(const QString &workDir);

    QString date() const;
    QString accNum() const;
    QString name() const;
    QString specimen() const;
    QString source() const;
    // Displayed lines 1 to 4 of the notes; missing lines are empty.
    QStringList notesLines() const;

    // Recall of a record. The specimen and source texts are shown whether
    // or not they are in the lists; texts longer than a field's typing
    // limit are kept whole.
    void setFromRecord(const QString &date, const QString &accNum, const QString &name, const QString &specimen,
                       const QString &source, const QStringList &notesLines);

    QMenu *specPopupMenu() const { return m_spec.menu; }
    QMenu *sourcePopupMenu() const { return m_source.menu; }

    void AccNumEditChange();
    void NameEditChange();
    void UserNotesMemoChange();
    void ClearButtonClick();
    void SpecPopupMenuPopup();
    void SourcePopupMenuPopup();
    void InsertSpecItemClick();
    void InsertSourceItemClick();
    void DeleteSpecItemClick();
    void DeleteSourceItemClick();

private:
    struct PickList
    {
        QComboBox *combo = nullptr;
        WordList list;
        QString fileName;
        QMenu *menu = nullptr;
        QAction *insertItem = nullptr;
        QAction *deleteItem = nullptr;
        int typingLimit = 0;
        // The file was there but could not be read: it is never replaced.
        bool keepFile = false;
    };

    void setUpPickList(PickList *pick, QComboBox *combo, const char *fileName, const char *menuName,
                       const char *insertName, const char *deleteName);
    void showList(PickList *pick);
    void popup(PickList *pick);
    void insertItem(PickList *pick);
    void deleteItem(PickList *pick);
    void loadList(PickList *pick, const QString &workDir, const QString &instead);
    void setComboText(PickList *pick, const QString &text);

    Controls m_c;
    QWidget *m_window = nullptr;
    int m_accNumLimit = 0;
    int m_nameLimit = 0;
    PickList m_spec;
    PickList m_source;
    bool m_limitingNotes = false;
};
