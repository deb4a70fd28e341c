#pragma once

#include <QVariant>

#include <optional>

// Readers of the values the service and the daemon send, shared by every
// layer so that one flag never means two things in two places.
namespace ReplyValues {

// A flag of a reply: a boolean, a number, or a text starting with "Y",
// "y", "T", "t" or a non-zero digit, as the service writes them.
bool isTrue(const QVariant &value);

// Whether a value can be read as a flag at all: a boolean, a number or a
// text. A missing value, a list or a dictionary is none.
bool isFlag(const QVariant &value);

// A whole number of a reply: a number without a fraction, or a text that is
// one whole number and nothing else. A missing value, a boolean, a fraction,
// any other text, a list or a dictionary is none.
std::optional<qint64> integer(const QVariant &value);

} // namespace ReplyValues
