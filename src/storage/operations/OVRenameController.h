#pragma once

#include "storage/utility/OVCommandDelegate.h"

#include "foundation/core/DelegatePointer.h"
#include "foundation/net/ProxyController.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantList>

class OVCommandExcecuter;
class OVRenameControllerDelegate;

// Renames files and folders of the account: writes a list of old and new
// paths (with the thumbnails the service keeps beside images and videos),
// runs the utility once with it and reports each item and the outcome.
// Every start is a job of its own (its runner and its list file), so
// renames started together never disturb each other.
class OVRenameController : public QObject {
    Q_OBJECT
public:
    static const QString kInvalidNameMessage;

    explicit OVRenameController(QObject *parent = nullptr);
    ~OVRenameController() override;

    // Not owned; a deleted QObject delegate is not called.
    void setDelegate(OVRenameControllerDelegate *delegate);
    bool isRunning() const { return !mRuns.isEmpty(); }

    // Items are {"OriginalPath", "RenamedPath"}. An empty list does nothing.
    // A path with a line break or NUL, or a new path that is not a new name
    // in the same folder, refuses the whole request before any file is
    // written.
    void startRenameWithPaths(const QVariantList &items);
    // The list file of the latest run.
    QString renameFileListPath() const { return mRenameFileListPath; }
    // Stops every run; each ends as cancelled.
    void cancel();

    void setProxyObjectWithSettingsFile(const QString &path);
    void setExecutorPath(const QString &path) { mHalcoveExecutorPath = path; }

    QString deviceId() const { return mDeviceId; }
    void setDeviceId(const QString &value) { mDeviceId = value; }

    // The list's lines for the items: "--O=" and "--N=" pairs.
    static QStringList renameListLines(const QVariantList &items);
    // The reason an item cannot be renamed; null when it can.
    static QString invalidItemReason(const QString &originalPath, const QString &renamedPath);

private:
    class Run;

    OVRenameControllerDelegate *delegate() const { return mDelegateObj.get(); }
    void executeCollectiveRename(Run *run);
    void runEnded(Run *run, OVCommandExcecuter *runner, bool cancelled);
    void ParseRenameOperation(const QStringList &lines, const QString &errorText);
    void refuse(const QString &reason);

    DelegatePointer<OVRenameControllerDelegate> mDelegateObj;
    ProxyController mProxyObject;
    QString mHalcoveExecutorPath;
    QString mRenameFileListPath;
    QString mDeviceId;
    QList<Run *> mRuns;
};
