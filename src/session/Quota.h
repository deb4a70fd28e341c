#pragma once

#include "foundation/net/ProxyGate.h"
#include "foundation/net/ScriptURLConnectionDelegate.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>

class ScriptURLConnection;
class SessionState;

// The account's quota: the per-account quota file that keeps the last known
// figures, a legacy account's 30 s reload and its recalculation request to
// the service (retried an hour after a failure), and the figures of the
// listing database after a backup. What the quota display should show goes
// out as signals; the shell connects them to the tab list's quota area.
class Quota : public QObject, public ScriptURLConnectionDelegate {
    Q_OBJECT
public:
    explicit Quota(SessionState &state, QObject *parent = nullptr);
    ~Quota() override;

    // The quota file's figures in MB, as numbers; never empty.
    QVariantMap getQuotaDetails() const;
    // The only writer of the quota file: only a total above 0 is written.
    void updateQuotaDetails(const QVariantMap &quota);
    // A legacy sign-in's figures: a used figure already stored is kept.
    void updateQuotaDetailsForRsync(const QVariantMap &quota);

    // A legacy account's stored quota, or a recalculation without one.
    void loadQuotaDetails();
    // The 30 s reload of a legacy account; replaced at each sign-in.
    void startRsyncQuotaReload();
    void stopRsyncQuotaReload();
    bool isRsyncQuotaReloadRunning() const { return mUpdateRsyncQuotaTimer.isActive(); }
    void reloadQuotaDetails() { updateQuotaOfRsyncAcc(QVariantMap()); }
    void recalculateQuota();
    // Asks the service to recalculate, after the proxy check; false when the
    // check's wait was ended or an earlier check still waits.
    bool callRsyncQuotaCalcultaion();
    // An empty quota reads the quota file.
    void updateQuotaOfRsyncAcc(const QVariantMap &quota);
    // After a backup: the used figure of the listing database. May be called
    // on the database's worker thread; the file and the display are touched
    // on this object's thread.
    void updateQuotaAfterBackupUsingLDB();

    // The reload interval and the wait before a failed recalculation is retried.
    void setQuotaIntervals(int reloadMs, int retryMs);
    bool isRsyncQuotaRetryPending() const { return mRsyncQuotaRetryTimer.isActive(); }
    ScriptURLConnection *mRsyncQuotaCaller() const;

    // One key of the listing-database details file, which the daemon and the
    // application both move during a legacy recalculation; a missing file
    // stays missing.
    static QVariant ldbDetailForKey(const QString &key);
    static void setLDBDetailForKey(const QVariant &value, const QString &key);

    void ConnectionDidReceivedDataConnection(const QByteArray &data, ScriptURLConnection *connection) override;
    void connectionFailedWithErrorConnection(const ConnectionError &error, ScriptURLConnection *connection) override;

signals:
    // What the quota area shows.
    void alignQuotaLabelRight();
    void showQuotaSpinner(bool shown);
    void setMIsLDBDownloadingFromServer(bool downloading);
    void setQuotaText(const QString &text, const QString &toolTip);
    void setQuotaPercentage(long percentage);
    // A recalculation was asked of the service; the daemon is to be told.
    void recalculationRequested();

private:
    void showRsyncQuota(double usedMB, double totalMB, long percentage);
    void rsyncQuotaReplyReceived(const QByteArray &data);
    void storeAndShowLDBQuota(double usedMB);

    SessionState &mState;
    QTimer mUpdateRsyncQuotaTimer;
    QTimer mRsyncQuotaRetryTimer;
    QPointer<ScriptURLConnection> mRsyncQuotaCallerPtr;
    // The proxy check before the recalculation.
    ProxyGate mGate;
    int mQuotaReloadMs = 30 * 1000;
    int mQuotaRetryMs = 3600 * 1000;
};
