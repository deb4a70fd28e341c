#pragma once

#include "storage/sqlcipher/LocalDBQueryDelegate.h"
#include "storage/operations/ZarnUtilityOperation.h"

#include "foundation/core/DelegatePointer.h"

#include <QVariantMap>

class ZarnFolderSizeControllerDelegateProtocol;

// The size in bytes and the number of files of one folder: of the account
// through the utility (current backup or a snapshot), or of a local backup
// drive through its database. Every server query has its own argument file
// (private folder, named with the argument index and a unique part), so
// requests started together never share one.
class ZarnFolderSizeController : public ZarnUtilityOperation, public LocalDBQueryDelegate {
    Q_OBJECT
public:
    static const QString kNoDeviceMessage;

    explicit ZarnFolderSizeController(QObject *parent = nullptr);
    ~ZarnFolderSizeController() override;

    // Not owned; a deleted QObject delegate is not called.
    void setDelegate(ZarnFolderSizeControllerDelegateProtocol *delegate);
    // A null path is ignored.
    void setFilePath(const QString &path);
    QString mFilePath() const { return mFilePathValue; }

    void startFolderSizeCalculation();
    void startLocalFolderSizeCalculation();
    void zarnTaskFinished(OVCommandExcecuter *runner) override;
    void queryFinishedWithOutput(const QVariant &output) override;
    void queryFailedWithError(const QString &error) override;

    // The "server_root" of the per-user device information file; null when
    // it is missing or not a text.
    static QString getNickName();
    // The Wi-Fi structure count: each file under the device folders of the
    // destination drive is a property list whose "Filesize" adds to the
    // total. info holds "pathForInfo" ("/<device>/<path>", or "" for every
    // device) and "UserName". A device or path part that is not a plain
    // name fails the request.
    void calculateFolderSize(const QVariantMap &info);
    // The folders that count walks; empty when the path is refused.
    static QStringList wifiStructureFolders(const QString &pathForInfo, const QString &userName);
    // The error code of an error text and output ("-1" to "-5"); null for
    // an empty error text.
    static QString errorCodeFor(const QString &error, const QString &output);
    // The server result: the code (null for none) replaced by any size the
    // output carries; a missing value ends the dictionary.
    static QVariantMap serverResult(const QString &output, const QString &errorCode);
    // The argument file of the server query under way; empty otherwise.
    QString argumentFilePath() const { return mArgumentFile; }

    bool isCalledFromRemoteViewController() const { return mIsCalledFromRemote; }
    void setIsCalledFromRemoteViewController(bool value) { mIsCalledFromRemote = value; }
    QString deviceId() const { return mDeviceId; }
    void setDeviceId(const QString &value) { mDeviceId = value; }
    bool isSnapShot() const { return mIsSnapShot; }
    void setIsSnapShot(bool value) { mIsSnapShot = value; }
    QString endDateForSnapShot() const { return mEndDateForSnapShot; }
    void setEndDateForSnapShot(const QString &value) { mEndDateForSnapShot = value; }
    long folderSizeArgumentIndex() const { return mFolderSizeArgumentIndex; }
    void setFolderSizeArgumentIndex(long value) { mFolderSizeArgumentIndex = value; }

private:
    ZarnFolderSizeControllerDelegateProtocol *delegate() const { return mDelegateObj.get(); }
    void finish(bool succeeded, const QVariantMap &output, const QString &error);

    DelegatePointer<ZarnFolderSizeControllerDelegateProtocol> mDelegateObj;
    QString mFilePathValue;
    QString mArgumentFile;
    bool mIsCalledFromRemote = false;
    // Fed on the walking thread: the enumerator and its running totals.
    class WifiCount;
    QString mDeviceId;
    bool mIsSnapShot = false;
    QString mEndDateForSnapShot;
    long mFolderSizeArgumentIndex = 0;
};
