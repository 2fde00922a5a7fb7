/*
 * Declares the exit statuses and the two output streams that every corvale-tool subcommand shares.
 * Each run function takes its own arguments and these streams and returns a ToolExit value.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

// Exit codes of every subcommand.
enum ToolExit { ExitOk = 0, ExitProblems = 1, ExitUsage = 2 };

// Holds references only. The streams belong to the caller and must outlive every run call that
// uses them.
struct ToolContext
{
    QTextStream &out;
    QTextStream &err;
};

int runCompile(const QStringList &arguments, ToolContext &context);
int runCheck(const QStringList &arguments, ToolContext &context);
int runIdentify(const QStringList &arguments, ToolContext &context);
int runReport(const QStringList &arguments, ToolContext &context);
int runEvaluate(const QStringList &arguments, ToolContext &context);
int runRecheck(const QStringList &arguments, ToolContext &context);
int runImport(const QStringList &arguments, ToolContext &context);
int runExportTable(const QStringList &arguments, ToolContext &context);
int runExport(const QStringList &arguments, ToolContext &context);
int runArchive(const QStringList &arguments, ToolContext &context);
int runLis(const QStringList &arguments, ToolContext &context);
