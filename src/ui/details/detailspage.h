#pragma once

#include "engine/details/wordlist.h"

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
        // The fields' labels, whose captions name the fields in messages
        // (optional).
        QLabel *accNumLabel = nullptr;
        QLabel *nameLabel = nullptr;
        QLabel *specLabel = nullptr;
        QLabel *sourceLabel = nullptr;
        QLabel *notesLabel = nullptr;
        QLabel *dateLabel = nullptr;
    };

    // The fields take the lengths of detailslimits. Typing or pasting
    // past a limit is refused whole, with a beep and a note of the limit,
    // never cut. `window` is the parent of the menus and message boxes.
    DetailsPage(const Controls &controls, QWidget *window);

    // Start-up: "Specimen.cvw" and "Source.cvw" in `workDir` replace the
    // built-in lists when they exist.
    void loadWordLists(const QString &workDir);
    // Shutdown: writes "Specimen.cvw", then "Source.cvw", each merged with
    // what another program wrote there since it was read. A failure shows
    // "Cannot create file <name>." and ends the saving; false then.
    bool saveWordLists(const QString &workDir);

    // The caption of the field a record field comes from, for messages.
    QString captionOf(QWidget *field) const;
    QString notesCaption() const;
    // The last note of a limit shown (tests read it; the user sees a tip
    // at the field).
    QString lastLimitNote() const { return m_lastLimitNote; }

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
signals:
    // A typing or paste was refused or cut at a field's limit.
    void limitReached(const QString &note);

public:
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
        // The file as it was read (empty: there was none).
        QByteArray loadedSha256;
    };

    void setUpPickList(PickList *pick, QComboBox *combo, const char *fileName, const char *menuName,
                       const char *insertName, const char *deleteName);
    void showList(PickList *pick);
    void popup(PickList *pick);
    void insertItem(PickList *pick);
    void deleteItem(PickList *pick);
    void loadList(PickList *pick, const QString &workDir, const QString &instead);
    void setComboText(PickList *pick, const QString &text);
    void limitField(QLineEdit *edit, int limit, QLabel *label, const QString &fallback);
    void showLimit(QWidget *field, const QString &note);

    Controls m_c;
    QWidget *m_window = nullptr;
    PickList m_spec;
    PickList m_source;
    bool m_limitingNotes = false;
    bool m_settingNotes = false; // the program, not the user, sets the notes
    QString m_lastNotes;
    // The notes as the last recalled record had them.
    QStringList m_recalledNotes;
    QString m_recalledText;
    int m_lastNotesParagraphs = 0;
    QString m_lastLimitNote;
};
