#pragma once

#include <QString>

// The progress panels' line of the file being moved: "<mode> <name>  (<size>)",
// two blanks before the parenthesis; without a size, no empty parentheses.
namespace ProgressFileLine {

QString text(const QString &mode, const QString &name, const QString &size);

} // namespace ProgressFileLine
