// Requests left for the daemon in a shared property list, and single keys of
// the listing-database details file that the daemon and the application
// both move during a legacy quota recalculation.

#include "shell/OVMainController.h"

#include "backup/BackupViewController.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "platform/PropertyList.h"
#include "session/Quota.h"

#include <QFileInfo>

namespace {

const QString kUsers = QStringLiteral("Users");

QString applicationFile(int number)
{
    return OVSupportFileManager::ovFileManager()->pathForApplicationFile(number);
}

void writeOrTrace(const QString &path, const QVariantMap &content, platform::FileAccess access)
{
    QString error;
    if (!platform::PropertyList::write(path, content, platform::PlistFormat::Xml, access, &error))
        HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(
            QStringLiteral("Could not write %1: %2").arg(path, error), true);
}

} // namespace

void OVMainController::notifyDaemonWithOpCodeForbackupset(const QString &opCode,
                                                          const std::optional<QVariantList> &backupset)
{
    const QString path = applicationFile(ApplicationFile::BGFilePath);
    if (path.isEmpty())
        return;
    // An unreadable file counts as empty: the request still gets through.
    QVariantMap requests = platform::PropertyList::readDictionary(path);
    const QString userName = User::sharedUser()->UserName();
    QVariantList users = requests.value(kUsers).toList();
    // The daemon clears the account when it has taken the pending request;
    // until then a further request of the account is dropped.
    if (users.contains(userName))
        return;
    users.append(userName);
    requests.insert(kUsers, users);
    if (opCode == QLatin1String("bckp") || opCode == QLatin1String("dscn")) {
        QVariantList paths;
        if (backupset)
            paths = *backupset;
        else if (mBackupView)
            paths = mBackupView->backupSet();
        requests.insert(userName, QVariantMap{{QStringLiteral("OpCode"), opCode}, {QStringLiteral("backupset"), paths}});
    }
    // The daemon runs as another user and only reads the file.
    writeOrTrace(path, requests, platform::FileAccess::Shared);
}

void OVMainController::setLDBDetailForKey(const QVariant &value, const QString &key)
{
    Quota::setLDBDetailForKey(value, key);
}

QVariant OVMainController::ldbDetailForKey(const QString &key) const
{
    return Quota::ldbDetailForKey(key);
}
