#pragma once

#include <QMutex>
#include <QString>

// A text read and written as a whole under its own lock, so that a reader on
// another thread sees the old or the new value, never a mixture.
class GuardedText {
public:
    QString get() const
    {
        QMutexLocker locker(&mLock);
        return mValue;
    }
    void set(const QString &value)
    {
        QMutexLocker locker(&mLock);
        mValue = value;
    }

private:
    mutable QMutex mLock;
    QString mValue;
};
