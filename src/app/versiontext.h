#pragma once

#include <QString>

// The program's own file version (major.minor.release.build), as the
// build stamped it into the program.
struct FileVersion
{
    int major = 0;
    int minor = 0;
    int release = 0;
    int build = 0;
};

FileVersion programFileVersion();

// "major.minor" with the minor version in at least two digits:
// 2.4.1.0 gives "2.04", 3.12.0.0 gives "3.12".
QString formatVersionText(const FileVersion &version);

// The version text of this program, as the About box shows it.
QString VersionText();
