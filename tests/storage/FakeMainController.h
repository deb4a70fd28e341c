/*
 * Records what storage code reports to its controller and answers its questions with values that a
 * test sets. Sent tags are kept in order under a lock and the counters are atomic, so a test can
 * read them while other threads report.
 */
#pragma once

#include "storage/sqlcipher/OVMainControllerInterface.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QPair>

#include <atomic>

// Plays the main controller and the writer queues' delegate.
class FakeMainController : public QObject, public OVMainControllerInterface, public OrvaneDBManagerDelegate {
public:
    // The two strings have no lock: set them before other threads ask.
    QString machineFolder = QStringLiteral("/MyMac");
    QString backupPath;

    void sendDataTag(const QVariantMap &data, const QString &tag) override
    {
        QMutexLocker locker(&mLock);
        mSent << qMakePair(data, tag);
    }
    QString mpcName() const override { return machineFolder; }
    QString currentBackupPath() const override { return backupPath; }
    void updateQuotaAfterBackupUsingLDB() override { ++quotaUpdates; }
    void didDBOperationStoped(QObject *) override { ++stops; }

    QList<QPair<QVariantMap, QString>> sent() const
    {
        QMutexLocker locker(&mLock);
        return mSent;
    }

    std::atomic<int> quotaUpdates{0};
    std::atomic<int> stops{0};

private:
    mutable QMutex mLock;
    QList<QPair<QVariantMap, QString>> mSent;
};
