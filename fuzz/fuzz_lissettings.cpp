// The [LIS] section of crvle.ini on any bytes: a section the sending takes
// names a host that cannot read as an option and numbers in their ranges;
// one it cannot take is named with the file and the section, and nothing
// is sent. The names it gives go into MSH-3 to MSH-6 of a message and
// come back from them unchanged, the header keeping its fields.

#include "fuzzcommon.h"

#include "engine/lis/lissettings.h"
#include "engine/results/resultsexport.h"
#include "engine/results/resultsrecord.h"
#include "engine/shared/textdecode.h"

#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const ProfileFile profile = ProfileFile::fromText(decodeUtf8OrCp1252(bytes));
    const lis::SettingsRead read = lis::readSettings(profile);
    const lis::Settings &settings = read.settings;

    if (!profile.hasSection(QStringLiteral("LIS")))
        FUZZ_CHECK(read.ok() && !settings.enabled);
    if (!read.ok()) {
        FUZZ_CHECK(!settings.enabled);
        FUZZ_CHECK(read.error.startsWith(QLatin1String("crvle.ini: [LIS]: ")));
        return 0;
    }
    if (!settings.enabled)
        return 0;
    FUZZ_CHECK(!settings.host.isEmpty() && !settings.host.startsWith(QLatin1Char('-')));
    for (const QChar ch : settings.host)
        FUZZ_CHECK(!ch.isSpace() && ch != QLatin1Char('/') && ch != QLatin1Char('\\')
                   && ch.category() != QChar::Other_Control);
    FUZZ_CHECK(settings.port >= 1 && settings.port <= 65535);
    FUZZ_CHECK(settings.answerSeconds >= 1 && settings.answerSeconds <= 3600);
    FUZZ_CHECK(settings.retrySeconds >= 1 && settings.retrySeconds <= 3600);

    resultsexport::Options options;
    options.today = QDate(2026, 12, 13);
    options.created = QDateTime(options.today, QTime(12, 0));
    options.sendingApplication = settings.sendingApplication;
    options.sendingFacility = settings.sendingFacility;
    options.receivingApplication = settings.receivingApplication;
    options.receivingFacility = settings.receivingFacility;
    const ResultsRecord record = ResultsRecord::fromLine(
        QByteArray("Q7R\t60267307\tProteus mirabilis\t1/2\t99.9%\t12/12/2026\tA-1\tNg, Ann\tUrine\tWard 5\t\t\t\t"));
    const resultsexport::RecordVersion version{QStringLiteral("6d1c3e52-6a4f-4a55-9d1e-0c2d1f1f6b01"), QString(),
                                               resultsexport::ResultStatus::Final};
    const QString message = QString::fromUtf8(resultsexport::hl7Message(record, version, options));
    FUZZ_CHECK(!message.contains(QLatin1Char('\n')));
    const QStringList header = message.section(QLatin1Char('\r'), 0, 0).split(QLatin1Char('|'));
    FUZZ_CHECK(header.size() == 18 && header[0] == QLatin1String("MSH") && header[8] == QLatin1String("ORU^R01^ORU_R01"));
    FUZZ_CHECK(header[9] == resultsexport::messageControlId(version.identity));
    const QString names[] = {settings.sendingApplication, settings.sendingFacility, settings.receivingApplication,
                             settings.receivingFacility};
    for (int i = 0; i < 4; ++i) {
        FUZZ_CHECK(!header[2 + i].contains(QLatin1Char('^')) && !header[2 + i].contains(QLatin1Char('&')));
        FUZZ_CHECK(resultsexport::hl7Unescaped(header[2 + i]) == names[i]);
    }
    return 0;
}
