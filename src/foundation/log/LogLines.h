#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

// The line formats of the logs and traces. Dates are written with English
// day and month names whatever the user's locale, so that the files read the
// same on every machine and the log viewer can parse them back.
namespace LogLines {

// "Information", "Success", "Error", "Warning" for 0 to 3; a null text for
// any other type.
QString typeWord(int type);

// "<type> : <date h:m:s> : <message> \n"
QString typedLine(const QString &typeWord, const QString &message, const QDateTime &when);
// "<date h:m:s> : <text> " with no line end
QString unbufferedTraceLine(const QString &text, const QDateTime &when);
// "<date hh:mm:ss> : <text> \n"
QString bufferedTraceLine(const QString &text, const QDateTime &when);
// "Information : <date hh:mm:ss> : <text> \n"
QString bufferedSessionLine(const QString &text, const QDateTime &when);

// The calling thread's stack, its frames on one line: a trace reads line by
// line, each starting with its date.
QString callStack();

// The clock of every log line; tests set a fixed one, an empty function
// restores the system clock.
QDateTime now();
void setClock(std::function<QDateTime()> clock);

} // namespace LogLines
