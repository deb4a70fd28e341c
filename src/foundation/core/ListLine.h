#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// The lists handed to the transfer utility, the engines and the daemon hold
// one name a line. A name that holds a line feed, a carriage return or a NUL
// would become two lines (or end the list early) and name something the user
// never chose; an ESC would turn the list into terminal commands wherever it
// is shown. Every writer of such a list asks here first.
namespace ListLine {

// Whether the name can be one line of a list.
bool fits(QStringView name);

// The names that fit, in their order; the others go to refused when given.
QStringList fitting(const QStringList &names, QStringList *refused = nullptr);

// The names as the text form of an array, for logs a person reads: "(",
// then each name quoted on a line of its own, ")". Quotes, backslashes and
// control characters inside a name are escaped (\n, \U001b), so no
// name can add a line of its own.
QString arrayText(const QStringList &names);

} // namespace ListLine
