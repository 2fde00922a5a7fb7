/*
 * Re-identifies each results record by entering its stored code into a freshly reset TestEntry for
 * the record's system, ranking the results and comparing the kept organism's stored texts with the
 * ones the ranking now gives. recheckRecords walks the records in order and loads each system's
 * data the first time one of its records appears, keeping it for the rest of the run.
 * Identifications are cached per system and code, so records that repeat a code are ranked once.
 * identify builds a table's texts; sameProbabilityText compares them regardless of locale
 * separators.
 */
#include "engine/results/recheck.h"

#include "engine/entry/testentry.h"
#include "engine/identification/whatif.h"
#include "engine/systemdata/systemdata.h"

#include <QHash>

#include <map>
#include <memory>

namespace recheck {

namespace {

// One organism of a recomputed table, with the texts the table shows.
struct Column
{
    QString name;
    QString probability;
    QString percent;
};

// The ranked table for one code, together with the top choice whatif::topOf names for it.
struct Identification
{
    std::vector<Column> columns; // best first
    whatif::TopChoice top;
};

// One system as loaded for this run; ok stays false when the load failed, so later records of that
// system are listed without another attempt.
struct LoadedSystem
{
    bool ok = false;
    SystemRow row;
    SystemData data;
    QHash<QString, Identification> byCode; // a lab's files repeat codes
};

// Drops every separator and keeps digits, '<' and '/': "1,234.50" and "1.234,50" both become
// "123450", so a text written under one locale matches the other.
QString digitsOf(const QString &text)
{
    QString kept;
    for (const QChar ch : text) {
        if (ch.isDigit() || ch == QLatin1Char('<') || ch == QLatin1Char('/'))
            kept += ch;
    }
    return kept;
}

Identification identify(const LoadedSystem &system, const QString &code, const QLocale &locale)
{
    // The code goes in as a recalled record's code does.
    TestEntry entry;
    entry.reset(system.row, system.data.tests);
    entry.resetCode();
    entry.writeCode(code);
    const std::vector<RankedOrganism> ranked = whatif::rankResults(entry.results(), system.data);
    Identification id;
    id.top = whatif::topOf(ranked, system.data, locale);
    // Each percent is a share of the summed likelihoods: likelihoods 3 and 1 give 75.00 and 25.00.
    double total = 0.0;
    for (const RankedOrganism &r : ranked)
        total += r.likelihood;
    for (const RankedOrganism &r : ranked) {
        id.columns.push_back({system.data.organisms[size_t(r.organism)].name, oddsText(r.likelihood, locale),
                              percentText(100.0 * r.likelihood / total, locale)});
    }
    return id;
}

} // namespace

// The check on the current text means two texts with no digits at all, such as two empty ones,
// never match.
bool sameProbabilityText(const QString &stored, const QString &current)
{
    // Both texts hold a whole number of odds or a percentage with two
    // decimals, so only the separators can differ between locales.
    return digitsOf(stored) == digitsOf(current) && !digitsOf(current).isEmpty();
}

Report recheckRecords(const QString &dataDirectory, const SystemConfig &config,
                      const std::vector<ResultsRecord> &records, const QLocale &locale)
{
    Report report;
    report.records = int(records.size());
    // Keyed by the system's tag; an entry is made the first time a tag is seen and lives until the
    // report is built.
    std::map<int, std::unique_ptr<LoadedSystem>> systems;
    for (int i = 0; i < int(records.size()); ++i) {
        const ResultsRecord &record = records[size_t(i)];
        Finding finding;
        finding.record = i + 1;
        finding.date = record.field(DateField);
        finding.accNum = record.field(SpecNumField);
        finding.sysId = record.field(SysIdField);
        finding.stored = record.field(PreferredOrganismIdField);
        finding.storedProbability = record.field(ProbabilityField);
        finding.storedPercent = record.field(PercentProbField);

        // A tag of 0 is taken as no configured system for the record's id.
        const int tag = config.findSystem(finding.sysId);
        if (tag == 0) {
            finding.kind = Finding::UnknownSystem;
            report.findings.push_back(finding);
            continue;
        }
        // operator[] leaves an empty pointer for a tag not seen before, and that empty pointer is
        // what starts the load below.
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
        // A record kept with no organism marked has no identification the
        // data could change.
        if (finding.stored.isEmpty())
            continue;

        const QString code = record.field(OctIndexField);
        // A later record with the same code in the same system reuses this identification instead
        // of ranking again.
        auto cached = system->byCode.constFind(code);
        if (cached == system->byCode.constEnd())
            cached = system->byCode.insert(code, identify(*system, code, locale));
        const Identification &id = *cached;
        // Counted only past the unknown, unloaded and no-organism cases.
        ++report.rechecked;
        finding.currentTop = id.top.name;
        finding.currentShare = id.top.share;

        // The record holds the texts of the column it was kept from; with
        // two organisms of one name the first column that matches counts.
        const Column *kept = nullptr;
        for (const Column &column : id.columns) {
            if (column.name == finding.stored
                && sameProbabilityText(finding.storedProbability.trimmed(), column.probability)
                && sameProbabilityText(finding.storedPercent.trimmed(), column.percent)) {
                kept = &column;
                break;
            }
        }
        // A column that still carries the stored texts means nothing changed for this record, so
        // it is not listed.
        if (kept)
            continue;
        // Otherwise the first column with the kept organism's name gives the texts it has now.
        for (const Column &column : id.columns) {
            if (column.name == finding.stored) {
                kept = &column;
                break;
            }
        }
        if (!kept) {
            finding.kind = Finding::NoLongerRanks;
        } else {
            finding.currentProbability = kept->probability;
            finding.currentPercent = kept->percent;
            // When the probability text still matches, only the percent can have changed.
            finding.kind = sameProbabilityText(finding.storedProbability.trimmed(), kept->probability)
                               ? Finding::PercentChanged
                               : Finding::ProbabilityChanged;
        }
        report.findings.push_back(finding);
    }
    return report;
}

} // namespace recheck
