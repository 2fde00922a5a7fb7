#pragma once

#include "engine/config/profilefile.h"

#include <QString>
#include <QStringList>

#include <vector>

// One configured identification system (a row of the SystemTable).
struct SystemRow
{
    QString id;       // at most three characters, upper case
    int numTests = 0;
    int numDigits = 0; // numTests / 3, plus 1 when there is a remainder
    int maxNulls = 0;
    QString title;     // at most 50 characters
};

// One entry of the System menu, in menu order. `parent` is the index of the
// entry it sits in, or -1 for an entry directly in the System menu.
struct MenuEntry
{
    int parent = -1;
    int level = 1;
    QString caption;
    int systemTag = 0; // SystemTable row (from 1); 0 for a plain entry
    QString section;   // the configuration section it came from
};

struct Captions
{
    QString specDetailsTitle;
    QString accNumCaption;
    QString specTypeCaption;
    QString sourceCaption;
};

// Something in the configuration file a data set's author should hear of.
// Most are read the way the profile service reads them (a gap in the
// section numbers ends the menu, a count that is no number is 0); only an
// entry the program leaves out changes what the user is offered.
struct ConfigProblem
{
    QString section;
    QString text;
    bool leftOut = false; // a menu entry is left out of the System menu
    bool setting = false; // a setting is used otherwise than written

    QString describe(const QString &fileName) const;
};

struct SystemConfig
{
    static constexpr int MaxSystems = 20;
    static constexpr int MaxLevel = 9;
    static constexpr int MaxTitleLength = 50;
    static constexpr int MaxTests = 50;

    Captions captions;
    // [Details] AccNumLength: how many characters the accession number takes.
    int accNumLength = 10;
    std::vector<MenuEntry> menu;
    std::vector<SystemRow> systems; // systems[tag - 1]
    std::vector<ConfigProblem> problems;

    // The problems that leave a menu entry out.
    std::vector<ConfigProblem> leftOutEntries() const;
    // The settings used otherwise than written.
    std::vector<ConfigProblem> changedSettings() const;

    const SystemRow *system(int tag) const;
    bool hasChildren(int entryIndex) const;
    // The index of the entry the program chooses at start-up: the first
    // entry inside the second top-level entry; when there is one top-level
    // entry only, the first entry inside it, or that entry itself when it
    // is a system; -1 when there is none.
    int startupEntry() const;
    // The SystemTable row the program starts with; 0, with `why` set to
    // what to tell the user, when the menu holds none.
    int startupSystem(QString *why) const;
    // SystemTable row whose ID equals `id` exactly; the highest row wins.
    int findSystem(const QString &id) const;
};

// The name of the configuration file, looked for in the working directory.
inline constexpr char ConfigFileName[] = "crvle.ini";

// The ID a "System" value gives: upper-cased, its first three characters.
QString systemIdOf(const QString &value);

Captions readCaptions(const ProfileFile &profile);
SystemConfig readSystemConfig(const ProfileFile &profile);
int digitsForTests(int numTests);
// False when a system ID would make a data file name reach outside the
// data directory or hold characters a file name cannot.
bool isSafeSystemId(const QString &id);
