#pragma once

#include "tool/toolcommand.h"

#include "engine/identification/idsession.h"
#include "engine/results/resultsexport.h"
#include "engine/results/resultsrecord.h"
#include "engine/shared/fileerror.h"
#include "engine/shared/platform.h"
#include "engine/systemdata/datasetsource.h"

#include <optional>
#include <vector>

class QCommandLineParser;

// Parses the options; returns -1 to go on, else the exit code.
int parseOrExit(QCommandLineParser &parser, const QStringList &arguments, ToolContext &context,
                const QString &command);

// False, with the first one named, when arguments were given beyond the
// options.
bool noArguments(const QCommandLineParser &parser, const QString &prefix, ToolContext &context);

// --format, --bundle and --out of both export commands.
void addExportOptions(QCommandLineParser &parser);
// The export options --format (which must be given) and --bundle ask for,
// made today; nothing, with the reason printed, when they are wrong.
std::optional<resultsexport::Options> exportOptions(const QCommandLineParser &parser, const QString &prefix,
                                                    ToolContext &context);
// Lines for standard error after the count: dates after today, codes sent,
// characters FHIR could not carry.
QString exportNotes(const resultsexport::Outcome &outcome);

// An export's bytes into the file of --out (replaced whole) or onto
// standard output; false with the reason printed when they cannot be written.
bool writeExportData(const QCommandLineParser &parser, const QByteArray &data, const QString &prefix,
                     ToolContext &context);

// --dir and --system.
void addDataOptions(QCommandLineParser &parser);
// --results, --code and --toggle.
void addProfileOptions(QCommandLineParser &parser);

// A data directory's configuration and one chosen system, as the program
// holds them.
class ToolSession
{
public:
    // Reads the configuration and loads the system named by --system.
    int open(const QCommandLineParser &parser, ToolContext &context, const QString &command);
    // Applies --results or --code, then every --toggle.
    int applyProfile(const QCommandLineParser &parser, ToolContext &context, const QString &command);

    IdSession &session() { return m_session; }
    const SystemConfig &config() const { return m_config; }
    QString directory() const { return m_directory; }

private:
    IdSession m_session;
    SystemConfig m_config;
    QString m_directory;
};

// The identification table as 16 TAB-separated lines, "--", the comments.
void printTable(const IdSession &session, QTextStream &out);

// A file error as one line of standard error.
QString oneLine(const FileError &error);

// Writes a whole file through a temporary file; false with `error` set
// when it cannot be written.
// Patient details (an export) are made for their owner, or a shared
// folder's group, alone; anything else as the user's umask says.
bool writeToolFile(const QString &path, const QByteArray &bytes, QString *error,
                   platform::Holds holds = platform::Holds::PatientDetails);

// A system's four data files and its organisms' codes into `directory`;
// stops at the first that cannot be written.
bool writeDataFiles(const QString &directory, const QString &systemId, const CompiledFiles &files, QString *error);

// The records of a results file; its notices go to standard error. Nothing
// when the file is missing or cannot be read (the reason printed).
std::optional<std::vector<ResultsRecord>> loadResultsFile(const QString &path, const QString &prefix,
                                                          ToolContext &context);
