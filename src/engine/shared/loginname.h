#pragma once

#include <QString>

// The login name of the account the program runs under, whatever the
// environment says; the environment's USER or LOGNAME, then the number,
// only where the account has no name.
QString loginName();
