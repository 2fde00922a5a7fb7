#include "recheck.h"

#include "entry/testentry.h"
#include "identification/whatif.h"
#include "systemdata/systemdata.h"

#include <QHash>

#include <map>
#include <memory>

namespace recheck {

namespace {

struct LoadedSystem
{
    bool ok = false;
    SystemRow row;
    SystemData data;
    QHash<QString, whatif::TopChoice> byCode; // a lab's files repeat codes
};

} // namespace

Report recheckRecords(const QString &dataDirectory, const SystemConfig &config,
                      const std::vector<ResultsRecord> &records, const QLocale &locale)
{
    Report report;
    report.records = int(records.size());
    std::map<int, std::unique_ptr<LoadedSystem>> systems;
    for (int i = 0; i < int(records.size()); ++i) {
        const ResultsRecord &record = records[size_t(i)];
        Finding finding;
        finding.record = i + 1;
        finding.date = record.field(DateField);
        finding.accNum = record.field(SpecNumField);
        finding.sysId = record.field(SysIdField);
        finding.stored = record.field(PreferredOrganismIdField);

        const int tag = config.findSystem(finding.sysId);
        if (tag == 0) {
            finding.kind = Finding::UnknownSystem;
            report.findings.push_back(finding);
            continue;
        }
        std::unique_ptr<LoadedSystem> &system = systems[tag];
        if (!system) {
            system = std::make_unique<LoadedSystem>();
            system->row = *config.system(tag);
            SystemDataLoad load = loadSystemData(dataDirectory, system->row);
            system->ok = load.ok();
            if (system->ok)
                system->data = std::move(load.data);
            else
                report.problems << QStringLiteral("System %1: %2")
                                       .arg(system->row.id, load.error().message().replace(QStringLiteral("\n\n"),
                                                                                          QStringLiteral(" ")));
        }
        if (!system->ok) {
            finding.kind = Finding::SystemNotLoaded;
            report.findings.push_back(finding);
            continue;
        }

        const QString code = record.field(OctIndexField);
        auto cached = system->byCode.constFind(code);
        whatif::TopChoice top;
        if (cached != system->byCode.constEnd()) {
            top = *cached;
        } else {
            // The code goes in as a recalled record's code does.
            TestEntry entry;
            entry.reset(system->row, system->data.tests);
            entry.OctCodeReset();
            entry.writeCode(code);
            top = whatif::topOf(whatif::rankResults(whatif::resultsOf(entry), system->data), system->data, locale);
            system->byCode.insert(code, top);
        }
        ++report.rechecked;
        if (top.name == finding.stored)
            continue;
        finding.currentTop = top.name;
        finding.currentShare = top.share;
        report.findings.push_back(finding);
    }
    return report;
}

} // namespace recheck
