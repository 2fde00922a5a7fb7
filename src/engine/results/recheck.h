#pragma once

#include "config/systemconfig.h"
#include "resultsrecord.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <vector>

// Re-identifies the records of a results file with the current data sets:
// each record's octal code is entered into its system as the recall of a
// record enters it, and the top organism now is compared with the one the
// record keeps as preferred.
namespace recheck {

struct Finding
{
    enum Kind { Changed, UnknownSystem, SystemNotLoaded };
    Kind kind = Changed;
    int record = 0; // from 1
    QString date;
    QString accNum;
    QString sysId;
    QString stored;
    QString currentTop;   // empty when no organism ranks now
    QString currentShare;
};

struct Report
{
    int records = 0;
    int rechecked = 0;
    std::vector<Finding> findings;
    QStringList problems; // systems whose data could not be loaded, with the reason
};

Report recheckRecords(const QString &dataDirectory, const SystemConfig &config,
                      const std::vector<ResultsRecord> &records, const QLocale &locale = QLocale());

} // namespace recheck
