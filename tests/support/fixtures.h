#pragma once

#include "engine/systemdata/datasetsource.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Small data sets for tests, written into a folder of the test's own.
namespace fixtures {

// A source of `tests` strip tests (codes T1, T2 ... unless given), `extra`
// additional tests (X1, X2 ...) and no organisms yet.
DataSetSource source(const QString &id, int tests, int extra = 0);

// Adds an organism; `percents` holds one value per test (strip, then
// additional), -1 for "no data".
void addOrganism(DataSetSource *source, const QString &name, const std::vector<double> &percents,
                 int commentNumber = 0, bool human = true);

// Writes the four data files of `source` into `dir`; false on failure.
bool writeDataFiles(const QString &dir, const DataSetSource &source);

// One [MenuItemN] section choosing a system.
QString systemSection(int number, int level, const QString &caption, const QString &system,
                      int numTests, int maxNulls, const QString &title);
QString plainSection(int number, int level, const QString &caption);
QString captionsSection();

bool writeText(const QString &path, const QByteArray &bytes);
QByteArray readBytes(const QString &path);

} // namespace fixtures
