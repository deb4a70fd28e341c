#pragma once

#include "storage/sqlcipher/SqlCipherDatabase.h"
#include "storage/sqlcipher/StorageTrace.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QMutex>
#include <QStringList>
#include <QThread>

#include <functional>
#include <ostream>
#include <sys/stat.h>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace dbtest {

// All rows of a query, each column as text ("NULL" for NULL).
inline QList<QStringList> rows(const QString &path, const QString &sql, bool keyed = false,
                               const QVariantList &arguments = {})
{
    SqlCipherDatabase db(path);
    if (!(keyed ? db.open() : db.openWithOutKey()))
        return {};
    QList<QStringList> result;
    SqlCipherResultSet set = db.executeQuery(sql, arguments);
    while (set.next()) {
        QStringList row;
        for (int i = 0; i < set.columnCount(); ++i)
            row << (set.columnIndexIsNull(i) ? QStringLiteral("NULL") : set.stringForColumnIndex(i));
        result << row;
    }
    return result;
}

inline QStringList column(const QString &path, const QString &sql, bool keyed = false,
                          const QVariantList &arguments = {})
{
    QStringList values;
    for (const QStringList &row : rows(path, sql, keyed, arguments))
        values << row.value(0);
    return values;
}

inline bool execute(const QString &path, const QString &sql, bool keyed = false,
                    const QVariantList &arguments = {})
{
    SqlCipherDatabase db(path);
    return (keyed ? db.open() : db.openWithOutKey()) && db.executeUpdate(sql, arguments);
}

inline mode_t modeOf(const QString &path)
{
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

inline QByteArray head(const QString &path, int bytes = 15)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(bytes);
}

// Spins the event loop until the condition holds or the time is up.
inline bool waitFor(const std::function<bool()> &condition, int milliseconds = 3000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

// Collects trace lines for the life of the object.
class TraceCapture {
public:
    TraceCapture()
    {
        mPrevious = StorageTrace::setSink([this](const QString &text, bool) {
            QMutexLocker locker(&mLock);
            mLines << text;
        });
    }
    ~TraceCapture() { StorageTrace::setSink(mPrevious); }
    QStringList lines() const
    {
        QMutexLocker locker(&mLock);
        return mLines;
    }

private:
    mutable QMutex mLock;
    QStringList mLines;
    StorageTrace::Sink mPrevious;
};

} // namespace dbtest
