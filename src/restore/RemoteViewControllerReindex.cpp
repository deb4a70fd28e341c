// The re-index of a backup drive's database, and the snapshot switch of
// legacy accounts.

#include "restore/RemoteViewController.h"

#include "restore/RemoteViewControllerControls.h"

#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "foundation/core/TextFormat.h"
#include "foundation/log/HCLogger.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "platform/MountRoot.h"
#include "platform/PropertyList.h"
#include "session/DaemonClient.h"
#include "session/Session.h"
#include "session/SessionState.h"
#include "storage/legacy/RSyncSnapshotsController.h"
#include "storage/legacy/RSyncSnapshotsControllerDelegateProtocol.h"
#include "storage/operations/DatabaseInitializerController.h"
#include "storage/operations/DatabaseInitializerControllerDelegateProtocol.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>

namespace {

// A scheduled backup of this type leaves the drive's database alone.
constexpr int kScheduleTypeNotBlocking = 3;

// Both writeStatusFile and reIndexEnded take the path from here, so the file that is written at
// the start is the one removed at the end.
QString statusFile()
{
    return OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::DatabaseReIndexingStatusPath);
}

// The marker other programs read while the drive's database is rebuilt.
void writeStatusFile()
{
    const QString path = statusFile();
    // The map is empty on purpose: the file says what it has to say by existing, not by its
    // content. A failed write is only traced, and the re-index goes on without the marker.
    if (!platform::PropertyList::write(path, QVariantMap())) {
        HCLogger::logAppInterfaceTrace(QStringLiteral("Re-index status file %1 not written").arg(path));
        return;
    }
    // Group and others may read but not write, so programs running under another account can see
    // the marker.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                    | QFileDevice::ReadOther);
}

} // namespace

// The restore view's side of its re-index and snapshot-switch controllers.
class RestoreReindexHost : public QObject,
                           public DatabaseInitializerControllerDelegateProtocol,
                           public RSyncSnapshotsControllerDelegateProtocol {
public:
    // The view is both the QObject parent and mView. The parent deletes the host, so the plain
    // pointer does not outlive the view it names.
    explicit RestoreReindexHost(RemoteViewController *view) : QObject(view), mView(view) {}

    void databaseInitialisationDidStart(DatabaseInitializerController *) override { mView->reIndexStarted(); }
    void databaseInitialisationDidFinish(DatabaseInitializerController *) override { end(true); }
    void databaseInitialisationDidFailWitherror(const QString &error) override
    {
        HCLogger::logAppInterfaceTrace(QStringLiteral("Re-index ended: %1").arg(error));
        // The clean-up runs before the message box, so the flags, the status file and the busy
        // display are already reset while the user reads the error.
        end(false);
        // The user's own stop needs no word; any other end kept the drive's
        // index as it was, and says why.
        if (error == DatabaseInitializerController::kStopMessage)
            return;
        if (Session *session = mView->session())
            session->askUserWithTitle(error.trimmed(), HCLocalizedString(QStringLiteral("ApplicationFullName")),
                                      {HCLocalizedString(QStringLiteral("OK"))});
    }

    void RSyncSnapshotsEnabledSuccessfully(RSyncSnapshotsController *) override { switched(true); }
    void RSyncSnapshotsDisabledSuccessfully(RSyncSnapshotsController *) override { switched(false); }
    void RSyncSnapShotsOperationDidFailWithError(const QString &message, RSyncSnapshotsController *) override
    {
        // The busy display ends even when the message is empty; an empty message only leaves out
        // the alert.
        mView->stopAnimation();
        if (!message.isEmpty())
            mView->alert(message);
    }

    // Made on first use and then kept, so enabling and disabling share one controller. Its
    // delegate is this host, which is where the outcome of either request arrives.
    RSyncSnapshotsController *snapshots()
    {
        if (!mSnapshots) {
            mSnapshots = new RSyncSnapshotsController(this);
            mSnapshots->setDelegate(this);
        }
        return mSnapshots;
    }

    // A non-null pointer is what "a re-index is running" means to isReIndexRunning and
    // stopReIndexing. QPointer turns null by itself if the controller is destroyed some other way.
    QPointer<DatabaseInitializerController> dbInit;

private:
    void end(bool finished)
    {
        // The finished controller is forgotten first: a later stop reports nothing.
        if (dbInit) {
            dbInit->setDelegate(nullptr);
            // The end is reported from within the controller's own callback, so it must not be
            // deleted while that call is still on the stack.
            dbInit->deleteLater();
        }
        // deleteLater leaves the pointer set until the event loop runs, so it is cleared by hand.
        // Everything reIndexEnded then calls sees isReIndexRunning() as false.
        dbInit = nullptr;
        mView->reIndexEnded(finished);
    }
    // Shared end of both successful switches: the button takes the icon of the new state, the
    // listing is fetched again, and the animation begun by enableSnapshots or disableSnapshots
    // stops.
    void switched(bool enabled)
    {
        QPushButton *button = mView->mViewTrashButton();
        button->setProperty("imageName", enabled ? QStringLiteral("hc_ico_snapshots02") : QStringLiteral("hc_ico_snapshots01"));
        button->setToolTip(HCLocalizedString(QStringLiteral("Historical view of your backed up files and folders")));
        mView->refresh(QVariant());
        mView->stopAnimation();
    }

    RemoteViewController *mView;
    RSyncSnapshotsController *mSnapshots = nullptr;
};

RestoreReindexHost *RemoteViewController::reindexHost()
{
    if (!mReindexHost)
        mReindexHost = new RestoreReindexHost(this);
    return mReindexHost;
}

bool RemoteViewController::isReIndexRunning() const
{
    // The host may be missing, or may exist only because of a snapshot switch; both count as not
    // running.
    return mReindexHost && mReindexHost->dbInit;
}

// V/ALocal/U of the drive chosen as restore source; empty when the volume
// or the user name is not one plain path component.
QString RemoteViewController::reIndexDriveFolder() const
{
    const QString volume = getLocalRestoreSourceVolume();
    const QString user = User::sharedUser()->UserName();
    if (!TextFormat::isPlainPathComponent(volume) || !TextFormat::isPlainPathComponent(user))
        return QString();
    // The three values go in with one arg call, so a percent sign in a volume or user name is not
    // taken for a place marker.
    return QStringLiteral("%1/%2Local/%3")
        .arg(platform::MountRoot::volumePath(volume), HCLocalizedString(QStringLiteral("ApplicationName")), user);
}

// Puts the request through its checks, then hands the work to a controller and returns. Start and
// end come back through the host, which calls reIndexStarted and reIndexEnded.
void RemoteViewController::reIndexLocalDisk()
{
    Session *session = this->session();
    if (mIsLocalDiskRestoreFlag && sourceVolumeEjected()) {
        alert(QStringLiteral("Unable to proceed as destination volume ejected."));
        return;
    }
    const QString user = User::sharedUser()->UserName();
    // A running scheduled backup blocks the re-index unless its type is 3, the one that does not
    // touch the drive's database.
    if (session && session->state().isScheduleBackupInProgressForUser(user)
        && session->state().runningScheduleBackupType() != kScheduleTypeNotBlocking) {
        alert(QStringLiteral("Schedule backup is in progress. Try later."));
        return;
    }
    const qint64 answer =
        session ? session->askUserWithTitle(
                      HCLocalizedString(QStringLiteral(
                          "This operation will rearrange and verify the integrity of data on your device. This may take "
                          "several minutes. Would you like to proceed?\n\nNote: During re-indexing you cannot perform "
                          "backup, restore, delete or search operations.\n")),
                      HCLocalizedString(QStringLiteral("ApplicationFullName")),
                      {HCLocalizedString(QStringLiteral("Yes")), HCLocalizedString(QStringLiteral("No"))})
                : 0;
    // Only answer 1 goes on. Without a session the answer is 0, so nothing starts unasked and
    // session is non-null from here on.
    if (answer != 1)
        return;
    removeVersionView();
    removeRestoresetView();
    QString destination = reIndexDriveFolder();
    const bool dedup = HCUtility::isDedupServer();
    if (!destination.isEmpty() && dedup) {
        // On a dedup server the device id becomes one more folder: D with id X7 gives D/X7. An id
        // that is not a plain component empties the destination, which leads to the same refusal
        // as a bad volume or user name.
        destination = TextFormat::isPlainPathComponent(mRestoreDeviceIdValue)
                          ? destination + QLatin1Char('/') + mRestoreDeviceIdValue
                          : QString();
    }
    if (destination.isEmpty()) {
        // A name that is not one plain component could lead the utility
        // anywhere on the drive.
        HCLogger::logAppInterfaceTrace(QStringLiteral("Re-index refused: the drive, user or device is not a plain name"));
        // No controller exists yet, so the view's own clean-up is called directly instead of
        // through the host.
        reIndexEnded(false);
        return;
    }
    RestoreReindexHost *host = reindexHost();
    auto *controller = new DatabaseInitializerController(this);
    controller->setDestinationDrive(destination);
    if (dedup)
        controller->setServerRootDestinationPath(mRestoreDeviceIdValue);
    controller->setMpcName(session ? session->mpcName() : QString());
    controller->setMExecutorPath(HCLocalizedString(QStringLiteral("ExecuterPathZarn")));
    controller->setMIsWifiDevice(false);
    controller->setDelegate(host);
    // The delegate and dbInit are set before the start. If the start reports a failure at once,
    // the host can then clear the pointer; set afterwards, it would name a controller that had
    // already ended.
    host->dbInit = controller;
    controller->startIndexing();
}

// Whatever is switched on here, the two session flags, the status file, the operation name and the
// animation, is switched off again in reIndexEnded. A new item needs its counterpart there.
void RemoteViewController::reIndexStarted()
{
    reloadData();
    if (Session *session = this->session()) {
        session->state().flags.mBackupOrRestoreOperationIsActive = true;
        session->state().flags.mIsReIndexInProgress = true;
    }
    writeStatusFile();
    setOperationName(HCLocalizedString(QStringLiteral("Re-indexing Database...")));
    startAnimation();
}

// Runs for success, failure, a user's stop and a refused destination. The reset is the same for
// all of them; only a finished re-index goes on to tell the daemon.
void RemoteViewController::reIndexEnded(bool finished)
{
    Session *session = this->session();
    if (session) {
        session->state().flags.mBackupOrRestoreOperationIsActive = false;
        session->state().flags.mIsReIndexInProgress = false;
    }
    reloadData();
    QFile::remove(statusFile());
    setOperationName(QString());
    stopAnimation();
    const QString drive = reIndexDriveFolder();
    // The listing is fetched again only while a drive is the source and is still mounted, since
    // the drive may have been ejected during the run.
    if (mIsLocalDiskRestoreFlag && !sourceVolumeEjected())
        refresh(QVariant());
    if (!finished || drive.isEmpty() || !session)
        return;
    const QString user = User::sharedUser()->UserName();
    QString database = drive + QStringLiteral("/LDBNEW");
    // For drive folder D, user bob and device X7 this gives D/LDBNEW/X7/bob.hcenc for a dedup user
    // and D/LDBNEW/bob.hcenc otherwise. The drive folder is built without the device id, so the id
    // appears once.
    database += HCUtility::isDedupUser() ? QStringLiteral("/%1/%2.hcenc").arg(mRestoreDeviceIdValue, user)
                                         : QStringLiteral("/%1.hcenc").arg(user);
    session->daemon().sendDataTag({{QStringLiteral("type"), QStringLiteral("LocalReIndexing")},
                                   {QStringLiteral("data"),
                                    QVariantMap{{QStringLiteral("Profile"), HCUtility::currentConsoleUserName()},
                                                {QStringLiteral("mpcName"), session->mpcName()},
                                                {QStringLiteral("UserName"), user},
                                                {QStringLiteral("DBPath"), database}}}},
                                  0);
}

// Only passes the wish to the controller. The flags and the status file stay until the controller
// reports its end to the host; with nothing running the call does no more than emit the step.
void RemoteViewController::stopReIndexing()
{
    emit stepTaken(QStringLiteral("remote.stopReIndexing"));
    if (mReindexHost && mReindexHost->dbInit)
        mReindexHost->dbInit->stopIndexing();
}

void RemoteViewController::enableSnapshots()
{
    emit stepTaken(QStringLiteral("remote.enableSnapshots"));
    // The animation starts before the request, so an answer that comes at once still finds it
    // running and can stop it. The host stops it on success and on failure.
    startAnimation();
    setOperationName(HCLocalizedString(QStringLiteral("Enabling Snapshots")));
    reindexHost()->snapshots()->enableSnapshots();
}

void RemoteViewController::disableSnapshots()
{
    emit stepTaken(QStringLiteral("remote.disableSnapshots"));
    startAnimation();
    setOperationName(HCLocalizedString(QStringLiteral("Disabling Snapshots")));
    // Success reaches the host's switched(false), which puts the other icon on the button.
    reindexHost()->snapshots()->disableSnapshots();
}
