#pragma once

#include "engine/identification/identification.h"
#include "engine/report/reportinput.h"

#include <QStringList>

// The fields of the record a command keeps of the identification on show:
// the system, the code, the preferred organism with its odds and percent
// (all three empty when none is ranked) and the details, in file order.
QStringList identificationRecordFields(const Identification &identification, const report::Details &details);
