#pragma once

#include "EventLoopWait.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

// Plays the sync daemon for tests, in the test's own process, over the
// distributed notifications of the session bus. The notification names are
// the configuration keys' values at the time of each look, so a test names
// its own (TestEnvironment::setKey) and sees only its own.
//
//   SyncDaemonStandIn daemon;
//   daemon.setQuotaAnswer(detailsPath, {{"USEDQUOTASIZE", 10}, ...});
//   ... the program posts "EnableDisableSync" / "RecalQuotaForSync" ...
//   daemon.waitForOperations(1);          // runs the event loop until they came
//   daemon.operations();                  // "EnableSync", "DisableSync" in order
//   daemon.quotaRequests();               // "RecalQuotaForSync" seen
//   daemon.selectiveSyncChanges();        // "selectiveSyncPlistDidChange" seen
//   daemon.postDisablingFromMonitor();    // and the other notifications it sends
//   daemon.setInProcess(stateFilePath, true);             // "InProcess" = "1"
//   daemon.setUnlinkMark(unlinkFilePath, "Alice", true);  // the unlink mark
//
// "RecalQuotaForSync" is answered by writing the scripted keys into the
// sync details file (when a path is set) and posting "RecalQuotaForSyncDone".
class SyncDaemonStandIn : public QObject {
    Q_OBJECT
public:
    SyncDaemonStandIn();
    ~SyncDaemonStandIn() override;

    QStringList operations() const { return mOperations; }
    void clearOperations() { mOperations.clear(); }
    int quotaRequests() const { return mQuotaRequests; }
    int selectiveSyncChanges() const { return mSelectiveSyncChanges; }
    bool waitForOperations(int count, int timeoutMs = kEventWaitMs);
    bool waitForQuotaRequests(int count, int timeoutMs = kEventWaitMs);

    void setQuotaAnswer(const QString &detailsPath, const QVariantMap &quotaKeys);
    // Stops answering "RecalQuotaForSync".
    void setQuotaSilent(bool silent) { mQuotaSilent = silent; }

    void postDisablingFromMonitor();
    void postEnableModifyButton();
    void postSyncFolderDeleted();
    void postUpdateSelectiveSyncUI();

    // "InProcess" of the per-user state file, other keys kept.
    static void setInProcess(const QString &stateFilePath, bool busy);
    // The unlink mark under the name as given (lower-cased or as the
    // account model holds it).
    static void setUnlinkMark(const QString &unlinkFilePath, const QString &userName, bool unlinked);

private:
    void notified(const QString &name, const QVariantMap &userInfo);
    static void post(const QString &key);

    QStringList mOperations;
    int mQuotaRequests = 0;
    int mSelectiveSyncChanges = 0;
    QString mDetailsPath;
    QVariantMap mQuotaKeys;
    bool mQuotaSilent = false;
};
