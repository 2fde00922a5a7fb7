#pragma once

#include "engine/config/profilefile.h"

#include <QString>

// Live sending of results to a laboratory information system: the [LIS]
// section of crvle.ini.
//
//   [LIS]
//   Protocol=hl7-mllp         the only protocol: HL7 v2.5.1 over MLLP
//   Host=lis.lab.example      a name or an address
//   Port=2575
//   SendingApplication=Corvale      MSH-3 (default Corvale)
//   SendingFacility=Microbiology    MSH-4 (default Laboratory)
//   ReceivingApplication=LIS        MSH-5
//   ReceivingFacility=Hospital      MSH-6
//   AnswerSeconds=30          how long to wait for the acknowledgement
//   RetrySeconds=30           how long to wait before trying again
//
// Without the section nothing is sent.
namespace lis {

struct Settings
{
    bool enabled = false;
    QString host;
    int port = 0;
    QString sendingApplication = QStringLiteral("Corvale");
    QString sendingFacility = QStringLiteral("Laboratory");
    QString receivingApplication;
    QString receivingFacility;
    int answerSeconds = 30;
    int retrySeconds = 30;

    // "the LIS at lis.lab.example, port 2575"
    QString describe() const;
};

struct SettingsRead
{
    Settings settings;
    // A section that cannot be used, naming the file, the section, the
    // setting and what is wrong. Nothing is sent until it is put right.
    QString error;

    bool ok() const { return error.isEmpty(); }
};

SettingsRead readSettings(const ProfileFile &profile);
SettingsRead readSettings(const QString &workingFolder);

} // namespace lis
