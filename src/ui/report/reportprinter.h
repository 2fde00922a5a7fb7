#pragma once

#include "engine/report/reportlayout.h"

#include <QString>

class QPrinter;

namespace report {

// Prints `input` on `printer` in its chosen number of copies, one job, one
// page per copy. Answers false with `error` when the printer cannot start.
bool printReport(QPrinter &printer, const Input &input, QString *error);

} // namespace report
