// Editing the online backup set and the daemon's enumeration requests.

#include "backup/BackupViewController.h"

#include "backup/DedupSizeFile.h"
#include "backup/EnumerationRequest.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "platform/MainThread.h"
#include "session/AccountFiles.h"
#include "session/DaemonClient.h"
#include "session/Session.h"

namespace {

void trace(const QString &text)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(text, true);
}

// Both the server's kind and the stored dedup status must agree; otherwise
// startEnumerationForFiles() does nothing at all.
bool enumeratedMode()
{
    return HCUtility::isDedupServer() && HCUtility::checkDedupStatusFromPlist();
}

} // namespace

// Cuts the stored size list down to its file kinds. A failure is only traced, so the enumeration
// goes on with the list as it was.
void BackupViewController::deletePlistData()
{
    const QString path =
        OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::DedupBackupsetSize);
    if (!DedupSizeFile::keepOnlyFileKinds(AccountFiles::of(session()), path))
        trace(QStringLiteral("Could not rewrite the dedup size list %1").arg(path));
}

void BackupViewController::startEnumerationForFiles(const QVariant &list)
{
    // Workers (the default selection) call in too: the whole request, with
    // its interface changes, runs on the main thread in the order of calls.
    if (!platform::MainThread::isCurrent()) {
        // The list is captured by value because the worker's own may be gone when the call runs.
        // With this object as the context, a call still waiting when the object is destroyed is
        // dropped.
        QMetaObject::invokeMethod(this, [this, list] { startEnumerationForFiles(list); }, Qt::QueuedConnection);
        return;
    }
    if (!enumeratedMode())
        return;
    deletePlistData();
    // The builder decides and this method carries the decisions out. mEnumNow and
    // mIsCallFromSetting go in as they stand now, so they must not be changed before this point.
    const EnumerationRequest::Result request = EnumerationRequest::build(
        list, mEnumNow, mIsCallFromSetting, consoleUserName(), User::sharedUser()->UserName());
    if (request.showsScanning) {
        deletePlistData();
        if (mBackupsetViewController)
            mBackupsetViewController->startScanning(HCLocalizedString(QStringLiteral("Scanning...")));
        setIsBackupsetEnumerationInProgress(true);
    }
    if (request.reason == EnumerationRequest::Reason::NewBucketOrAdoption)
        trace(QStringLiteral("Enumeration started due to adopt /new bucket case"));
    if (request.resetsCounts && mBackupsetViewController)
        mBackupsetViewController->updateFileCount(
            {{QStringLiteral("fileCount"), 0}, {QStringLiteral("fileSize"), QStringLiteral("0.0 bytes")}});
    if (request.stopsCountdown)
        invalidateSecondsTimer();
    // Both flags take the values the request left for the next one, so consecutive requests can
    // differ even for the same list.
    mEnumNow = request.enumNowAfter;
    mIsCallFromSetting = request.isCallFromSettingAfter;
    // Without a session nothing is sent, though the flags above have moved on and the timer button
    // is still hidden.
    if (Session *current = session())
        current->daemon().sendDataTag({{QStringLiteral("type"), QStringLiteral("Enumeration")}, {QStringLiteral("data"), request.data}},
                          0);
    hideTimerInfoButton();
}
