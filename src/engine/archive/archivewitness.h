#pragma once

#include "engine/archive/archivestore.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// What a workstation has seen of an archive, so that an archive rewritten
// or cut later shows even where the whole chain was made again from the
// documented form: every program keeps, in the user's state folder, the
// highest entry it wrote or read in each archive with that entry's hash.
// An archive whose entry of that number has another hash now, or that no
// longer goes that far, is named. A checkpoint is the same record printed
// for keeping elsewhere (corvale-tool archive checkpoint, verify
// --checkpoint).
namespace archive {

struct Sighting
{
    QString archiveId;
    QString location; // Settings::location()
    QString where;    // Settings::describe(), for messages
    qint64 sequence = 0;
    QString hash;
    QDateTime timeUtc;
};

class Witness
{
public:
    // How long a reading waits for another program of the user to finish
    // writing the file.
    static constexpr int LockMilliseconds = 5000;

    // $XDG_STATE_HOME/corvale/archive/witnessed.json; empty when the folder
    // cannot be made.
    static QString defaultPath();

    explicit Witness(const QString &path);
    QString path() const { return m_path; }

    // The sighting of that archive; none when it was never seen here.
    std::optional<Sighting> of(const QString &archiveId) const;
    // The last sighting of any archive at that location.
    std::optional<Sighting> lastAt(const QString &location) const;
    // Keeps `seen`, unless a sighting of the same archive further on is
    // kept already; never lowers one, whatever other programs of the user
    // record at the same time. A file that cannot be read is left as it
    // is, and nothing is kept (false, `error` says why).
    bool record(const Sighting &seen, QString *error);

private:
    QString m_path;
};

// The archive as it is now against a sighting of it: empty when its entry
// of that number has the hash seen (its content too) and it goes at least
// that far; else what is wrong, naming the entry ("... was rewritten or cut
// since `since` saw entry N ..."). Nothing, with `error` set, when the
// archive cannot be read.
std::optional<QString> compareWithSighting(Store &store, const Head &head, const Sighting &seen, const QString &since,
                                           QString *error);

struct WitnessCheck
{
    Head head;       // the archive's head as read for the check
    QString problem; // empty when the archive agrees with what this workstation saw
};
// The witness's check: the sighting of the archive's identity, or, for an
// archive never seen, the last one seen at its location (another archive
// there since).
std::optional<WitnessCheck> checkWitness(Store &store, const Witness &witness, QString *error);
// Records what was seen: the archive's identity, its location and the
// entry (after a check that found nothing wrong).
bool recordSighting(Witness &witness, const Settings &settings, const QString &archiveId, qint64 sequence,
                    const QString &hash, QString *error);

// A checkpoint as text: a line "Corvale archive checkpoint" and lines
// "Archive:", "Where:", "Entry:", "Hash:", "Time:".
QByteArray checkpointText(const Sighting &seen);
std::optional<Sighting> readCheckpoint(const QByteArray &text, QString *error);

} // namespace archive
