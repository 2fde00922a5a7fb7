#pragma once

#include "engine/details/wordlist.h"
#include "engine/report/reportinput.h"

#include <QString>
#include <QStringList>
#include <QWidget>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class ResultsRecord;
struct Captions;

// The patient and specimen details page: its fields and their captions,
// the two pick lists with their context menus and word-list files, and
// the four-line notes. The details live in the fields.
class DetailsPage : public QWidget
{
    Q_OBJECT
public:
    // The page's inputs.
    struct Controls
    {
        QLineEdit *accNumEdit = nullptr;
        QLineEdit *nameEdit = nullptr;
        QComboBox *specCombo = nullptr;
        QComboBox *sourceCombo = nullptr;
        QPlainTextEdit *userNotesMemo = nullptr;
        QLineEdit *dateEdit = nullptr;
        QPushButton *clearButton = nullptr;
    };

    enum class Field { AccNum, Name, Specimen, Source, Notes, Date };

    // The fields take the lengths of detailslimits. Typing or pasting
    // past a limit is refused whole, with a beep and a note of the limit,
    // never cut.
    explicit DetailsPage(QWidget *parent = nullptr);

    const Controls &controls() const { return m_c; }

    // The captions crvle.ini gives the accession number, specimen type and
    // source fields.
    void setCaptions(const Captions &captions);
    // A field's label as shown.
    QString label(Field field) const;
    // The caption a message names a field by: its label as shown (an "&"
    // in it is text), or the field's usual name when the label is blank.
    QString caption(Field field) const;
    // The caption a message names a field of a record by: that of its
    // details field, or the review grid's heading of the others.
    QString fieldCaption(int resultsField) const;
    // Accessible names of the inputs, after their labels.
    void nameInputs();
    // The input that takes the keys when the page is shown.
    QWidget *firstField() const;

    // Start-up: "Specimen.cvw" and "Source.cvw" in `workDir` replace the
    // built-in lists when they exist.
    void loadWordLists(const QString &workDir);
    // Shutdown: writes "Specimen.cvw", then "Source.cvw", each merged with
    // what another program wrote there since it was read. A failure shows
    // "Cannot create file <name>." and ends the saving; false then.
    bool saveWordLists(const QString &workDir);

    // The last note of a limit shown (tests read it; the user sees a tip
    // at the field).
    QString lastLimitNote() const { return m_lastLimitNote; }

    // How many characters the accession number takes (crvle.ini).
    void setAccNumLength(int length);
    int accNumLength() const;
    // Something typed, scanned or pasted into the accession number was
    // refused at its length, so the field may hold a number cut short (or
    // the one before): the field is marked until the user changes it, and
    // this says why a record or report cannot be made; empty otherwise.
    QString accNumRefusal() const;

    // Every label's caption and every field's text, as shown.
    report::Details details() const;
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
    void setFromRecord(const ResultsRecord &record);
    // The program's date in the date field.
    void setDate(const QString &date);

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

signals:
    // A typing or paste was refused or cut at a field's limit.
    void limitReached(const QString &note);
    // The accession number's or the name's text changed, by whatever way.
    void accNumChanged(const QString &accNum);
    void nameChanged(const QString &name);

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
    void createControls();
    QLabel *labelOf(Field field) const;
    QString captionOf(QWidget *field) const;
    void limitField(QLineEdit *edit, int limit, QLabel *label, const QString &fallback);
    void showLimit(QWidget *field, const QString &note);
    void markAccNumCut(bool cut);

    Controls m_c;
    QLabel *m_accNumLabel = nullptr;
    QLabel *m_nameLabel = nullptr;
    QLabel *m_specLabel = nullptr;
    QLabel *m_sourceLabel = nullptr;
    QLabel *m_notesLabel = nullptr;
    QLabel *m_dateLabel = nullptr;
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
    bool m_accNumCut = false;
};
