#include "foundation/log/LogLines.h"

#include "foundation/core/TextFormat.h"

#include <QLocale>
#include <QMutex>
#include <QStringList>

#include <cstdlib>

#include <execinfo.h>

namespace {

// "EEE LLL d yyyy h:m:s a" and "EEE LLL d yyyy hh:mm:ss a" in Qt's notation.
const QString kShortDate = QStringLiteral("ddd MMM d yyyy h:m:s AP");
const QString kPaddedDate = QStringLiteral("ddd MMM d yyyy hh:mm:ss AP");

QString dateText(const QDateTime &when, const QString &pattern)
{
    return QLocale::c().toString(when, pattern);
}

QMutex &clockLock()
{
    static QMutex lock;
    return lock;
}

std::function<QDateTime()> &logClock()
{
    static std::function<QDateTime()> current;
    return current;
}

} // namespace

namespace LogLines {

QString typeWord(int type)
{
    static const QString words[] = {QStringLiteral("Information"), QStringLiteral("Success"),
                                    QStringLiteral("Error"), QStringLiteral("Warning")};
    if (type < 0 || type > 3)
        return QString();
    return words[type];
}

QString typedLine(const QString &word, const QString &message, const QDateTime &when)
{
    return TextFormat::fill(QStringLiteral("%@ : %@ : %@ \n"), {word, dateText(when, kShortDate), message});
}

namespace {

// A caller's text that brings its own line break does not get a second one
// (which would leave a line of one blank behind it).
QString withoutLineBreak(const QString &text)
{
    return text.endsWith(QLatin1Char('\n')) ? text.chopped(1) : text;
}

} // namespace

QString unbufferedTraceLine(const QString &text, const QDateTime &when)
{
    // Each line ends with its own line break, so that no two run together.
    return TextFormat::fill(QStringLiteral("%@ : %@ \n"), {dateText(when, kShortDate), withoutLineBreak(text)});
}

QString bufferedTraceLine(const QString &text, const QDateTime &when)
{
    return TextFormat::fill(QStringLiteral("%@ : %@ \n"), {dateText(when, kPaddedDate), withoutLineBreak(text)});
}

QString bufferedSessionLine(const QString &text, const QDateTime &when)
{
    return TextFormat::fill(QStringLiteral("%@ : %@ : %@ \n"),
                            {typeWord(0), dateText(when, kPaddedDate), text});
}

QDateTime now()
{
    QMutexLocker locker(&clockLock());
    return logClock() ? logClock()() : QDateTime::currentDateTime();
}

void setClock(std::function<QDateTime()> newClock)
{
    QMutexLocker locker(&clockLock());
    logClock() = std::move(newClock);
}

QString callStack()
{
    void *frames[64];
    const int count = ::backtrace(frames, 64);
    char **symbols = ::backtrace_symbols(frames, count);
    QStringList lines;
    // The first frame is this function's own.
    for (int i = 1; symbols && i < count; ++i)
        lines << QString::fromLocal8Bit(symbols[i]).simplified();
    std::free(symbols);
    return lines.join(QStringLiteral(" | "));
}

} // namespace LogLines
