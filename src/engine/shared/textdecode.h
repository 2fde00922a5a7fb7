#pragma once

#include <QByteArray>
#include <QString>

// Text files that people edit by hand (the configuration file, the demo
// data sources) may be saved as UTF-8 or in an old 8-bit code page. Valid
// UTF-8 is read as such; anything else as Windows-1252.
QString decodeUtf8OrCp1252(const QByteArray &bytes);
