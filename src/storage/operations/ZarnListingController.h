#pragma once

#include "foundation/core/DelegatePointer.h"
#include "storage/sqlcipher/LocalDBQueryDelegate.h"
#include "storage/operations/ZarnListingControllerDelegateProtocol.h"
#include "storage/operations/ZarnUtilityOperation.h"
#include "storage/utility/FileListRows.h"

#include <QString>
#include <QVariantList>

// Lists one folder for a browsing view: from the storage server through one
// run of the transfer utility (current backup, one device, a snapshot or the
// trash), or from a backup drive's database on a thread of its own. One
// controller per folder; the rows are read from fileList() after the end.
class ZarnListingController : public ZarnUtilityOperation, public LocalDBQueryDelegate {
    Q_OBJECT
public:
    // What a server listing lists, as the calling view wants it: the
    // current backup, the device being browsed (deduplicating accounts), or
    // the trash (deduplicating and new-database accounts).
    enum class Scope { Backup, Device, Trash };

    // Set as the failure text when a per-device listing has no device yet.
    static const QString kNoDeviceError;

    explicit ZarnListingController(QObject *parent = nullptr);
    ~ZarnListingController() override;

    void setDelegate(ZarnListingControllerDelegateProtocol *delegate) { mDelegateObj.set(delegate); }
    // The rows of a utility listing become maps here, when first asked for.
    QVariantList fileList() const;
    // What fileList() holds, for a reader that takes the utility rows as
    // they are: the rows made maps so far (a drive listing's), then the
    // utility rows not yet made maps, named relative to utilityRowsFolder().
    QVariantList mapRows() const { return mFileList; }
    const FileListRows &utilityRows() const { return mUtilityRows; }
    QString utilityRowsFolder() const { return mUtilityRowsRoot; }
    QString rootPath() const { return mRootPath; }
    void setPathRoot(const QString &path) { mRootPath = path; }

    // YES lists the drive database, NO runs the utility for the scope.
    // Always ends with fileListingDidStart, then exactly one ending callback
    // follows.
    void startListing(bool isLocal, Scope scope = Scope::Backup);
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

    // A finished run's standard output and error text, read as the lines of
    // the one and then the other: the rows, then the ending.
    void parseListingOutput(QStringView output, QStringView errorText);

    // OVCommandDelegate
    void zarnTaskFinished(OVCommandExcecuter *runner) override;
    // LocalDBQueryDelegate (reached on the main thread)
    void queryDidRecieveData(const QVariantList &rows) override;
    void queryFinishedWithOutput(const QVariant &output) override;
    void queryFailedWithError(const QString &error) override;
    void setIsListingRunning(bool running) override { mListingInProgress = running; }

private:
    void startUtilityListing(Scope scope);
    void startDriveListing();
    bool chooseUtilityRequest(Scope scope, int *type, QVariantMap *options) const;
    void endWithFailure(const QString &error);
    void endSuccessfully();
    ZarnListingControllerDelegateProtocol *delegate() const { return mDelegateObj.get(); }
    // Appends the utility rows not yet asked for to mFileList.
    void takeUtilityRows() const;

    DelegatePointer<ZarnListingControllerDelegateProtocol> mDelegateObj;
    mutable QVariantList mFileList;
    // A utility listing's rows until fileList() is asked, and the folder
    // they were listed in.
    mutable FileListRows mUtilityRows;
    mutable QString mUtilityRowsRoot;
    QString mRootPath;
    bool mListingInProgress = false;
    QString mDeviceId;
    bool mSnapShotClicked = false;
    QString mEndDateOfSnapShot;
};
