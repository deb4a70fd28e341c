#pragma once

#include "foundation/core/DelegatePointer.h"
#include "foundation/net/ProxyController.h"
#include "storage/sqlcipher/LocalDBQueryDelegate.h"
#include "storage/utility/OVCommandDelegate.h"
#include "storage/operations/ZarnListingControllerDelegateProtocol.h"

#include <QObject>
#include <QString>
#include <QVariantList>

class OVCommandExcecuter;

// Lists one folder for a browsing view: from the storage server through one
// run of the transfer utility (current backup, one device, a snapshot or the
// trash), or from a backup drive's database on a thread of its own. One
// controller per folder; the rows are read from fileList() after the end.
class ZarnListingController : public QObject, public OVCommandDelegate, public LocalDBQueryDelegate {
    Q_OBJECT
public:
    // Set as the failure text when a per-device listing has no device yet.
    static const QString kNoDeviceError;

    explicit ZarnListingController(QObject *parent = nullptr);
    ~ZarnListingController() override;

    void setDelegate(ZarnListingControllerDelegateProtocol *delegate) { mDelegateObj.set(delegate); }
    bool isRunning() const { return _isRunning; }
    void setRunningState(bool running) { _isRunning = running; }
    void setExecutorPath(const QString &path) { mOVSExecutorPath = path; }
    void setProxyObjectWithSettingsFile(const QString &path);
    QVariantList fileList() const { return mFileList; }
    QString rootPath() const { return mRootPath; }
    void setPathRoot(const QString &path) { mRootPath = path; }

    // YES lists the drive database, NO runs the utility. Always ends with
    // fileListingDidStart, then exactly one ending callback follows.
    void startListing(bool isLocal);
    // Stops the utility; the delegate then hears fileListingDidCancel.
    void cancelListing();

    bool mIsListingInProgress() const { return mListingInProgress; }
    QString deviceId() const { return mDeviceId; }
    void setDeviceId(const QString &deviceId) { mDeviceId = deviceId; }
    bool isSnapShotClicked() const { return mSnapShotClicked; }
    void setIsSnapShotClicked(bool clicked) { mSnapShotClicked = clicked; }
    QString endDateOfSnapShot() const { return mEndDateOfSnapShot; }
    void setEndDateOfSnapShot(const QString &date) { mEndDateOfSnapShot = date; }

    // The drive folder queried for a root path on a deduplicating account.
    static QString driveQueryPath(const QString &rootPath, const QString &restoreDeviceId, bool isDedup);

    void parseListingOutput(const QStringList &lines);

    // OVCommandDelegate
    void zarnTaskFinished(OVCommandExcecuter *runner) override;
    // LocalDBQueryDelegate (reached on the main thread)
    void queryDidRecieveData(const QVariantList &rows) override;
    void queryFinishedWithOutput(const QVariant &output) override;
    void queryFailedWithError(const QString &error) override;
    void setIsListingRunning(bool running) override { mListingInProgress = running; }

private:
    void startUtilityListing();
    void startDriveListing();
    bool chooseUtilityRequest(int *type, QVariantMap *options) const;
    void endWithFailure(const QString &error);
    void endSuccessfully();
    ZarnListingControllerDelegateProtocol *delegate() const { return mDelegateObj.get(); }

    ProxyController mProxyObject;
    QString mOVSExecutorPath;
    DelegatePointer<ZarnListingControllerDelegateProtocol> mDelegateObj;
    OVCommandExcecuter *mCommandExe = nullptr;
    QVariantList mFileList;
    bool _isRunning = false;
    bool mCancelled = false;
    // Set when the current start has had its ending; later news is dropped.
    bool mEnded = true;
    QString mRootPath;
    bool mListingInProgress = false;
    QString mDeviceId;
    bool mSnapShotClicked = false;
    QString mEndDateOfSnapShot;
};
