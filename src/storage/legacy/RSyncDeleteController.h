#pragma once

#include "foundation/core/DelegatePointer.h"
#include "foundation/net/ScriptURLConnectionDelegate.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <QVariantList>

#include <optional>

class RSyncDeleteControllerDelegateProtocol;
class ScriptURLConnection;

// Deletes files and folders of a legacy account through the delete script,
// in batches of at most 25 paths and 8000 body characters. A path the
// script must not get (or one that can never fit a batch) is dropped from the
// queue, traced and reported at the end, so the queue always drains. A sent
// path that the reply does not name as deleted is never resent: it is traced
// and the delete ends as a failure that names it; a reply with an error line
// or one that confirms nothing of its batch ends the delete at once.
class RSyncDeleteController : public QObject, public ScriptURLConnectionDelegate {
    Q_OBJECT
public:
    static constexpr int kMaxBodyLength = 8000;
    static constexpr int kMaxPathsPerRequest = 25;
    static const QString kFailureMessage;

    explicit RSyncDeleteController(QObject *parent = nullptr);
    ~RSyncDeleteController() override;

    void setDelegate(RSyncDeleteControllerDelegateProtocol *delegate);
    bool isRunning() const { return _isRunning; }
    void setRunningState(bool running) { _isRunning = running; }
    // The paths still to delete; nothing between operations.
    std::optional<QStringList> DeleteSet() const { return mDeleteSet; }
    void addItemToDeleteSet(const QString &path);

    // Starts with the paths, or continues the queue when one exists.
    void startDelete(const QStringList &paths);
    // Stops a running delete before its next batch: the request in flight
    // is dropped, the queue is emptied and the delegate is told once that it
    // was cancelled. Nothing when no delete runs.
    void cancelDelete();

    QUrl urlForUser(const QString &host) const;

    struct Body {
        QByteArray body;
        QStringList sent;    // queue entries in the body, in order
        QStringList refused; // entries that must leave the queue unsent
    };
    // The body for the batch; stops before a path that would bring it to
    // maxLength characters or more. A first path that cannot fit alone is
    // refused.
    static Body paramenterForUserPasswordWithPathsForLength(const QString &user, const QString &password,
                                                            const QStringList &paths, int maxLength);
    static bool canDeleteFile(const QString &path);
    // The batch taken from a queue: the first 24 of 26 or more, else all.
    static QStringList batchOf(const QStringList &queue);

    // Reads a reply: removes the deleted paths from the queue and returns the
    // deleted items; sets the error flag on "Invalid path.". The paths it
    // names and its first other line are kept for the batch's check.
    QVariantList parseOutput(const QString &reply);

    void ConnectionDidReceivedDataConnection(const QByteArray &data, ScriptURLConnection *connection) override;
    void connectionFailedWithErrorConnection(const ConnectionError &error, ScriptURLConnection *connection) override;

private:
    RSyncDeleteControllerDelegateProtocol *delegate() const { return mDelegateObj.get(); }
    void sendNextBatch();
    void finish(const QString &error);
    void dropRefused(const QStringList &paths);
    bool isConfirmed(const QString &path) const;
    static QString withoutSlashes(const QString &path);
    // The failure that names the paths not deleted, with the reason given.
    QString notDeletedFailure(const QString &reason) const;

    QPointer<ScriptURLConnection> mConnectionObj;
    DelegatePointer<RSyncDeleteControllerDelegateProtocol> mDelegateObj;
    bool _isRunning = false;
    bool isErrorOccurred = false;
    std::optional<QStringList> mDeleteSet;
    QStringList mSentBatch;
    QStringList mDropped;
    // Of the current reply: the paths it named deleted, and its first line
    // that named none.
    QSet<QString> mConfirmed;
    QString mReplyNote;
    // Sent and not confirmed, over the whole delete; why the first was not.
    QStringList mNotDeleted;
    QString mFirstReason;
};
