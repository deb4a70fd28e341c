#pragma once

#include "storage/operations/FileSystemNode.h"
#include "storage/operations/ZarnUtilityOperation.h"

#include "foundation/core/DelegatePointer.h"

#include <QList>
#include <QVariantMap>

class ZarnVersionHistoryControllerDelegateProtocol;

// Lists the stored versions of one file (of the current backup, the trash
// of either account kind, or a local backup drive) with one utility run.
class ZarnVersionHistoryController : public ZarnUtilityOperation {
    Q_OBJECT
public:
    explicit ZarnVersionHistoryController(QObject *parent = nullptr);
    ~ZarnVersionHistoryController() override;

    // Not owned; a deleted QObject delegate is not called.
    void setDelegate(ZarnVersionHistoryControllerDelegateProtocol *delegate);
    // A null path or destination is ignored.
    void setFilePath(const QString &path);
    QString mFilePath() const { return mFilePathValue; }
    void setDestination(const QString &folder);
    QString destination() const { return mDestinationFolder; }

    void StartVersionHistory();
    void zarnTaskFinished(OVCommandExcecuter *runner) override;

    // The utility operation type and options of the current settings.
    int operationType() const;
    QVariantMap operationOptions() const;
    bool addsPrivateKey() const;
    // One row per line the parser accepts.
    QList<FileSystemNode> versionRows(const QString &output) const;

    QString mpcName() const { return mMpcName; }
    void setMpcName(const QString &value) { mMpcName = value; }
    bool mIsLocalDiskOperation() const { return mIsLocalDisk; }
    void setMIsLocalDiskOperation(bool value) { mIsLocalDisk = value; }
    QString deviceId() const { return mDeviceId; }
    void setDeviceId(const QString &value) { mDeviceId = value; }
    bool isDedupTrash() const { return mIsDedupTrash; }
    void setIsDedupTrash(bool value) { mIsDedupTrash = value; }
    bool isZarnTrash() const { return mIsZarnTrash; }
    void setIsZarnTrash(bool value) { mIsZarnTrash = value; }

private:
    ZarnVersionHistoryControllerDelegateProtocol *delegate() const { return mDelegateObj.get(); }

    DelegatePointer<ZarnVersionHistoryControllerDelegateProtocol> mDelegateObj;
    QString mFilePathValue;
    QString mMpcName;
    QString mDestinationFolder;
    bool mIsLocalDisk = false;
    QString mDeviceId;
    bool mIsDedupTrash = false;
    bool mIsZarnTrash = false;
};
