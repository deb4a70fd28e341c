/*
 * Listens on the distributed notification center and counts or stores the notifications a sync
 * daemon would react to. A quota request also gets an answer: the scripted keys are merged into
 * the details file and a completion notification follows. The wait methods run the event loop
 * until the totals reach a count, and the static helpers edit property lists directly, without any
 * notification.
 */
#include "SyncDaemonStandIn.h"

#include "foundation/config/HCLocalizedString.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/PropertyList.h"

SyncDaemonStandIn::SyncDaemonStandIn()
{
    connect(platform::DistributedNotificationCenter::defaultCenter(),
            &platform::DistributedNotificationCenter::notificationPosted, this, &SyncDaemonStandIn::notified);
}

SyncDaemonStandIn::~SyncDaemonStandIn() = default;

void SyncDaemonStandIn::notified(const QString &name, const QVariantMap &userInfo)
{
    if (name == HCLocalizedString(QStringLiteral("EnableDisableSync"))) {
        // A notification without "Operation" still adds an entry, an empty text, so it counts
        // towards waitForOperations().
        mOperations.append(userInfo.value(QStringLiteral("Operation")).toString());
    } else if (name == HCLocalizedString(QStringLiteral("selectiveSyncPlistDidChange"))) {
        ++mSelectiveSyncChanges;
    } else if (name == HCLocalizedString(QStringLiteral("RecalQuotaForSync"))) {
        // The request is counted before the silent check, so waitForQuotaRequests() works even
        // when no answer is sent.
        ++mQuotaRequests;
        if (mQuotaSilent)
            return;
        if (!mDetailsPath.isEmpty()) {
            // Reads, merges and writes back so that the file's other keys survive. This has to
            // come before the post below, because a listener may read the file as soon as it hears
            // that the request is done.
            QVariantMap details = platform::PropertyList::readDictionary(mDetailsPath);
            for (auto it = mQuotaKeys.begin(); it != mQuotaKeys.end(); ++it)
                details.insert(it.key(), it.value());
            platform::PropertyList::write(mDetailsPath, details);
        }
        post(QStringLiteral("RecalQuotaForSyncDone"));
    }
}

bool SyncDaemonStandIn::waitForOperations(int count, int timeoutMs)
{
    // The count is a total since construction or the last clearOperations(), not the number still
    // to come: after one operation, waiting for a second takes 2.
    return waitForCondition([&] { return mOperations.size() >= count; }, timeoutMs);
}

bool SyncDaemonStandIn::waitForQuotaRequests(int count, int timeoutMs)
{
    return waitForCondition([&] { return mQuotaRequests >= count; }, timeoutMs);
}

void SyncDaemonStandIn::setQuotaAnswer(const QString &detailsPath, const QVariantMap &quotaKeys)
{
    // With an empty path no file is touched, but the completion notification is still posted.
    mDetailsPath = detailsPath;
    mQuotaKeys = quotaKeys;
}

void SyncDaemonStandIn::post(const QString &key)
{
    platform::DistributedNotificationCenter::post(HCLocalizedString(key));
}

void SyncDaemonStandIn::postDisablingFromMonitor()
{
    post(QStringLiteral("disablingSyncFromMonitor"));
}

void SyncDaemonStandIn::postEnableModifyButton()
{
    post(QStringLiteral("EnableModifyButtonToChooseThePath"));
}

void SyncDaemonStandIn::postSyncFolderDeleted()
{
    post(QStringLiteral("syncFolderDeleted"));
}

void SyncDaemonStandIn::postUpdateSelectiveSyncUI()
{
    post(QStringLiteral("updateSelectiveSyncUI"));
}

void SyncDaemonStandIn::setInProcess(const QString &stateFilePath, bool busy)
{
    QVariantMap state = platform::PropertyList::readDictionary(stateFilePath);
    state.insert(QStringLiteral("InProcess"), busy ? QStringLiteral("1") : QStringLiteral("0"));
    platform::PropertyList::write(stateFilePath, state);
}

void SyncDaemonStandIn::setUnlinkMark(const QString &unlinkFilePath, const QString &userName, bool unlinked)
{
    QVariantMap marks = platform::PropertyList::readDictionary(unlinkFilePath);
    // Clearing the mark stores false under the name; the entry itself is not removed.
    marks.insert(userName, unlinked);
    platform::PropertyList::write(unlinkFilePath, marks);
}
