#pragma once

#include "engine/config/systemconfig.h"
#include "engine/results/resultsrecord.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <vector>

// Re-identifies the records of a results file with the current data sets:
// each record's octal code is entered into its system as the recall of a
// record enters it. A record is listed when the data now give its kept
// organism other texts than the record holds (its probability or its
// percent probability), or no longer rank it among the five. The kept
// organism need not be the top one: a user's deliberate choice with
// unchanged data is not listed.
namespace recheck {

struct Finding
{
    enum Kind { ProbabilityChanged, PercentChanged, NoLongerRanks, UnknownSystem, SystemNotLoaded };
    Kind kind = ProbabilityChanged;
    int record = 0; // from 1
    QString date;
    QString accNum;
    QString sysId;
    QString stored;             // the kept organism
    QString storedProbability;  // as the record holds them
    QString storedPercent;
    QString currentProbability; // the kept organism's texts now; empty when it no longer ranks
    QString currentPercent;
    QString currentTop;         // empty when no organism ranks now
    QString currentShare;
};

// Whether two probability or percent texts say the same: the separators of
// thousands and decimals are the locale's, so a record written under
// another locale still matches.
bool sameProbabilityText(const QString &stored, const QString &current);

struct Report
{
    int records = 0;
    int rechecked = 0; // records of a loaded system with a kept organism
    std::vector<Finding> findings;
    QStringList problems; // systems whose data could not be loaded, with the reason
};

Report recheckRecords(const QString &dataDirectory, const SystemConfig &config,
                      const std::vector<ResultsRecord> &records, const QLocale &locale = QLocale());

} // namespace recheck
