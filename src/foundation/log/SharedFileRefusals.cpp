#include "foundation/log/SharedFileRefusals.h"

#include "foundation/log/HCBackupProgressLogger.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/SharedFiles.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSet>

namespace SharedFileRefusals {

void install()
{
    platform::SharedFiles::setRefusalHandler([](const QString &path, const QString &reason) {
        static QMutex lock;
        static QSet<QString> told;
        {
            QMutexLocker locker(&lock);
            if (told.contains(path + QLatin1Char('\n') + reason))
                return;
            told.insert(path + QLatin1Char('\n') + reason);
        }
        HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(
            QStringLiteral("The shared file %1 is not used and left as it is: %2").arg(path, reason), true);
        platform::MainThread::run([path, reason] {
            platform::NotificationCenter::defaultCenter()->postNotificationName(
                kNotificationName, QVariant(), {{QStringLiteral("Path"), path}, {QStringLiteral("Reason"), reason}});
        });
    });
}

} // namespace SharedFileRefusals
