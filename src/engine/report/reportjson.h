#pragma once

#include "engine/report/reportlayout.h"

#include <QByteArray>
#include <QString>

#include <optional>

// A report's input kept as text (the archive keeps it with each entry), so
// that the report can be printed again exactly as it was: every text the
// layout reads, nothing computed again from data that may have changed.
namespace report {

QByteArray toJson(const Input &input);
// nullopt, with `error` saying what is wrong, for text that is not such a
// report.
std::optional<Input> fromJson(const QByteArray &json, QString *error = nullptr);

} // namespace report
