#pragma once

#include "storage/sqlcipher/LocalDBQueryDelegate.h"
#include "storage/operations/ZarnUtilityOperation.h"

#include "foundation/core/DelegatePointer.h"

#include <QStringList>
#include <QVariantMap>

class ZarnGetInfoControllerDelegateProtocol;

// Fetches the properties of one item of a backup: from the storage server
// through the utility's properties option, or from a local backup drive's
// database. One request at a time.
class ZarnGetInfoController : public ZarnUtilityOperation, public LocalDBQueryDelegate {
    Q_OBJECT
public:
    explicit ZarnGetInfoController(QObject *parent = nullptr);
    ~ZarnGetInfoController() override;

    // Not owned; a deleted QObject delegate is not called.
    void setDelegate(ZarnGetInfoControllerDelegateProtocol *delegate);

    // Server request for a remote path starting with "/".
    void getInfoForPath(const QString &path);
    // Drive request; isFolder is the panel's flag, passed on to the query.
    void getLocalInfoForPathIsFolder(const QString &path, const QVariant &isFolder);

    void zarnTaskFinished(OVCommandExcecuter *runner) override;
    // The drive database's answers, on the main thread.
    void queryFinishedWithOutput(const QVariant &output) override;
    void queryFailedWithError(const QString &error) override;
    // The record of the lines; empty when no line carried a property.
    static QVariantMap parsePropertiesOutput(const QStringList &lines);

    // The server request's argument list (the list differs between
    // deduplicating and other accounts).
    QStringList argumentsForPath(const QString &path) const;

    QString mPathForItem() const { return mPathForItemValue; }
    QString deviceId() const { return mDeviceId; }
    void setDeviceId(const QString &value) { mDeviceId = value; }
    QString localNickName() const { return mLocalNickName; }
    void setLocalNickName(const QString &value) { mLocalNickName = value; }

private:
    ZarnGetInfoControllerDelegateProtocol *delegate() const { return mDelegateObj.get(); }
    void endDriveRequest(bool succeeded, const QVariantMap &output, const QString &error);

    DelegatePointer<ZarnGetInfoControllerDelegateProtocol> mDelegateObj;
    QString mPathForItemValue;
    QString mDeviceId;
    QString mLocalNickName;
};
