#pragma once

#include <QRandomGenerator>
#include <QString>
#include <QStringList>

class ScriptedDialogs;
class TForm1;

// Drives the real main window with random actions, as a busy technician
// would: results typed and clicked in the test grid, digits in the octal
// code field, choices in the identification table, system changes, details,
// record commands with answered questions, sorts, saves and reloads.
// After every action `check` compares the window with what must hold.
class RandomSession
{
public:
    RandomSession(TForm1 &form, ScriptedDialogs &dialogs, quint32 seed);

    // Runs one action and answers what it was.
    QString step();
    // Empty when every invariant holds, else what is broken.
    QString check();

    int actions() const { return m_actions; }
    int saves() const { return m_saves; }

private:
    int pick(int bound) { return int(m_random.bounded(quint32(bound))); }
    QString typeInGrid();
    QString clickInGrid();
    QString typeDigit();
    QString actOnTable();
    QString changeSystem();
    QString editDetails();
    QString recordCommand();
    QString sort();
    QString saveAndReload();

    TForm1 &m_form;
    ScriptedDialogs &m_dialogs;
    QRandomGenerator m_random;
    int m_actions = 0;
    int m_saves = 0;
    QStringList m_savedRecords; // the records as last saved, to compare after a reload
    bool m_compareSaved = false;
};
