/*
 * Reads the [LIS] section of the profile into Settings, checking the protocol, then the host, then
 * the numbers, and stopping at the first problem with a message that names the file, the section
 * and the setting. A missing section leaves enabled false and the error empty, so nothing is sent
 * and nothing is reported. Only a section that passes every check gets enabled set to true.
 */
#include "engine/lis/lissettings.h"

#include "engine/config/systemconfig.h"

#include <QDir>
#include <QRegularExpression>

namespace lis {

namespace {

const QString kSection = QStringLiteral("LIS");

} // namespace

QString Settings::describe() const
{
    return QStringLiteral("the LIS at %1, port %2").arg(host).arg(port);
}

SettingsRead readSettings(const ProfileFile &profile)
{
    SettingsRead read;
    Settings &settings = read.settings;
    // No section: ok() holds and enabled stays false.
    if (!profile.hasSection(kSection))
        return read;
    // The profile's own file name in native form, or ConfigFileName when the profile has none.
    const QString where = QStringLiteral("%1: [LIS]: ")
                              .arg(profile.fileName().isEmpty() ? QString::fromLatin1(ConfigFileName)
                                                                : QDir::toNativeSeparators(profile.fileName()));
    auto value = [&](const char *key, const QString &fallback = QString()) {
        // Every value is trimmed, so blanks around a setting do not count.
        return profile.readString(kSection, QString::fromLatin1(key), fallback).trimmed();
    };
    const QString protocol = value("Protocol");
    // Compared without case, so "HL7-MLLP" is accepted too.
    if (protocol.compare(QLatin1String("hl7-mllp"), Qt::CaseInsensitive) != 0) {
        read.error = where + (protocol.isEmpty() ? QStringLiteral("Protocol is missing; write Protocol=hl7-mllp.")
                                                 : QStringLiteral("Protocol \"%1\" is not one the program speaks; "
                                                                  "write hl7-mllp.")
                                                       .arg(protocol));
        return read;
    }
    settings.host = value("Host");
    // A host is a name or an address: nothing that reads as an option or
    // holds blanks of any script or control characters (a NUL would cut the
    // name looked up short of the one shown).
    if (settings.host.isEmpty() || settings.host.startsWith(QLatin1Char('-'))
        || settings.host.contains(QRegularExpression(QStringLiteral("[\\s/\\\\\\p{Cc}]"),
                                                  QRegularExpression::UseUnicodePropertiesOption))) {
        read.error = where + QStringLiteral("Host \"%1\" is not a host name or address.").arg(settings.host);
        return read;
    }
    auto number = [&](const char *key, int low, int high, int *out) {
        const QString text = value(key);
        // An absent key keeps its default (AnswerSeconds 30), except Port, which has none: it is
        // then read as empty text and fails, giving "Port "" is not a number from 1 to 65535."
        if (!profile.hasKey(kSection, QString::fromLatin1(key)) && out != &settings.port)
            return true;
        int parsed = 0;
        if (!ProfileFile::parseInt(text, &parsed) || parsed < low || parsed > high) {
            read.error = where + QStringLiteral("%1 \"%2\" is not a number from %3 to %4.")
                                     .arg(QLatin1String(key), text)
                                     .arg(low)
                                     .arg(high);
            return false;
        }
        *out = parsed;
        return true;
    };
    // Checked in this order; the first bad number leaves the rest unread.
    if (!number("Port", 1, 65535, &settings.port) || !number("AnswerSeconds", 1, 3600, &settings.answerSeconds)
        || !number("RetrySeconds", 1, 3600, &settings.retrySeconds))
        return read;
    // The sending names fall back to the struct's defaults; the receiving ones stay empty when
    // absent.
    settings.sendingApplication = value("SendingApplication", settings.sendingApplication);
    settings.sendingFacility = value("SendingFacility", settings.sendingFacility);
    settings.receivingApplication = value("ReceivingApplication");
    settings.receivingFacility = value("ReceivingFacility");
    settings.enabled = true;
    return read;
}

SettingsRead readSettings(const QString &workingFolder)
{
    return readSettings(ProfileFile::load(QDir(workingFolder).filePath(QString::fromLatin1(ConfigFileName))));
}

} // namespace lis
