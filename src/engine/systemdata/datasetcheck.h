#pragma once

#include <QString>
#include <QStringList>

// Reads a data directory as the program does ("crvle.ini" and the four
// files of every configured system) and lists every fault found, one line
// each, naming the file, the record where there is one, and what is wrong.
QStringList checkDataDirectory(const QString &directory);
