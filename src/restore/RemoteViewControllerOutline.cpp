// The restore tree's drag-out (through "Restore to...", as file managers take
// no promised files) and the folder-size command with its results.

#include "restore/RemoteViewController.h"

#include "restore/RemoteViewControllerControls.h"

#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/User.h"
#include "foundation/log/HCLogger.h"
#include "foundation/system/HCUtilityParsers.h"
#include "restore/RestoreOutlineRules.h"
#include "restore/RestoreSourceVolume.h"
#include "session/AccountFiles.h"
#include "session/Session.h"
#include "session/SessionState.h"
#include "storage/operations/ZarnFolderSizeController.h"

#include <QFileInfo>

namespace {

constexpr int kDragOutDelayMs = 5000;
constexpr int kMessageClearDelayMs = 5000;

void tell(Session *session, const QString &message)
{
    if (session)
        session->askUserWithTitle(message, HCLocalizedString(QStringLiteral("ApplicationFullName")),
                                  {HCLocalizedString(QStringLiteral("OK"))});
}

} // namespace

QStringList RemoteViewController::restoreDroppedItems(const QList<TreeViewNodePtr> &nodes, const QString &folder)
{
    const TreeViewNodePtr placeholder = mController ? mController->mDummyNode() : TreeViewNodePtr();
    for (const TreeViewNodePtr &node : nodes) {
        if (!node || node == placeholder)
            return {};
    }
    const QFileInfo info(folder);
    const bool writable = mWritabilityTest ? mWritabilityTest(folder) : (info.isDir() && info.isWritable());
    Session *session = this->session();
    if (!writable) {
        if (session)
            session->askUserWithTitle(
                HCLocalizedString(QStringLiteral("The destination folder selected does not have write permission")),
                HCLocalizedString(QStringLiteral("Permission denied!")), {HCLocalizedString(QStringLiteral("OK"))});
        return {};
    }
    QStringList names;
    for (const TreeViewNodePtr &node : nodes) {
        if (!node->fullPath().isEmpty())
            names << node->fullPath();
    }
    if (session)
        session->afterDelay(kDragOutDelayMs, [self = QPointer<RemoteViewController>(this), nodes, folder] {
            if (self)
                self->restoreFileFrom(nodes, folder);
        });
    return names;
}

void RemoteViewController::getFolderSize(const QString &fullPath)
{
    Session *session = this->session();
    if (mIsLocalDiskRestoreFlag && sourceVolumeEjected()) {
        tell(session, HCLocalizedString(QStringLiteral("Unable to proceed as destination volume ejected.")));
        return;
    }
    if (fullPath.isEmpty())
        return;
    if (session && session->state().flags.mIsReIndexInProgress && restoreChoiceImage(1) == QLatin1String("radio_btn_slctd")) {
        tell(session, HCLocalizedString(QStringLiteral("Unable to proceed as database re-indexing is underway.")));
        return;
    }
    // The legacy size request is not wired to this view yet.
    if (!User::sharedUser()->isZarnUser())
        return;
    startAnimation();
    DisplayMessage(QString());
    setOperationName(HCLocalizedString(QStringLiteral("Calculating Folder Size... ")));
    auto *controller = new ZarnFolderSizeController(this);
    controller->setFolderSizeArgumentIndex(mFoldersizeIndex);
    ++mFoldersizeIndex;
    ++mGetFolderSizeCallCount;
    controller->setExecutorPath(HCLocalizedString(QStringLiteral("ExecuterPathZarn")));
    controller->setProxyObjectWithSettingsFile(AccountFiles::of(session).pathOf(ApplicationFile::ProxySetting));
    controller->setFilePath(QLatin1Char('/') + fullPath);
    controller->setDelegate(this);
    if (mIsLocalDiskRestoreFlag) {
        controller->setDeviceId(mRestoreDeviceIdValue);
        controller->setIsCalledFromRemoteViewController(true);
        controller->startLocalFolderSizeCalculation();
        return;
    }
    const bool snapshot = HCUtility::isDedupServer() && mIsSnapShotForDedup;
    controller->setIsSnapShot(snapshot);
    if (snapshot)
        controller->setEndDateForSnapShot(HCUtility::convertDateFormatToUnix(mEndDate));
    controller->startFolderSizeCalculation();
}

void RemoteViewController::FolderSizeCalculationDidFinishSuccessfullyWithOutput(ZarnFolderSizeController *controller,
                                                                                const QVariantMap &output)
{
    if (controller)
        controller->deleteLater();
    cleanupTempFolderSizeFolder();
    mProgressState.shouldDisplayRestorePercentage = true;
    if (mProgressViewController)
        mProgressViewController->stopIndeterminateProgressIndicator();
    stopAnimation();
    using Kind = RestoreOutlineRules::SizeOutcome::Kind;
    const RestoreOutlineRules::SizeOutcome outcome = RestoreOutlineRules::folderSizeOutcome(output);
    switch (outcome.kind) {
    case Kind::Alert:
        tell(session(), outcome.message);
        break;
    case Kind::SignOutCancelled:
        emit performLogOutOnAccountCancelRequested();
        break;
    case Kind::DeviceCheck:
        checkForDevicesAndSHowAdoptWindowIsLoginTime(false);
        break;
    case Kind::KeyVerificationAlert:
        emit ShowAlertForEncryptionVerificationRequested();
        break;
    }
}

void RemoteViewController::FolderSizeCalculationDidFailWithError(const QString &error, ZarnFolderSizeController *controller)
{
    if (controller)
        controller->deleteLater();
    HCLogger::logAppInterfaceTrace(QStringLiteral("Folder Siz eCalculation Did Fail With Error =%1\n").arg(error));
    stopAnimation();
    const QString message = HCLocalizedString(QStringLiteral("Unable to fetch folder size. Try later."));
    DisplayMessage(message);
    cleanupTempFolderSizeFolder();
    if (Session *session = this->session())
        session->afterDelay(kMessageClearDelayMs, [self = QPointer<RemoteViewController>(this), message] {
            if (self && self->mOutputLabel()->text() == message)
                self->DisplayMessage(QString());
        });
}

// Each request's argument file belongs to its controller, so only the
// counters are kept here: the index starts again once none is left.
void RemoteViewController::cleanupTempFolderSizeFolder()
{
    if (mGetFolderSizeCallCount > 0)
        --mGetFolderSizeCallCount;
    if (mGetFolderSizeCallCount == 0)
        mFoldersizeIndex = 0;
}
