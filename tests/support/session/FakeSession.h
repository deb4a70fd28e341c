#pragma once

#include "QuestionClicks.h"

#include "session/AccountFiles.h"
#include "session/DaemonClient.h"
#include "session/Quota.h"
#include "session/Session.h"
#include "session/SessionState.h"

#include "logs/SessionLogs.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QUrl>

#include <functional>

// The session a test hands a view controller: the real SessionState, Quota
// and DaemonClient (connect it to a DaemonStandIn with connectToDaemon), every
// question and alert answered by button title through QuestionClicks, pages,
// settings channels and request-file op codes recorded instead of acted on,
// and delayed steps run after the delay scaled down by delayScale (0: on the
// next turn of the event loop), in their order.
class FakeSession : public QObject, public Session {
    Q_OBJECT
public:
    explicit FakeSession(QObject *parent = nullptr);

    SessionState &state() override { return mState; }
    Quota &quota() override { return mQuota; }
    DaemonClient &daemon() override { return mDaemon; }
    // The real account files, at the paths of the test's application files.
    AccountFiles &files() override { return mFiles; }
    void updateDetailsServer(const QString &channel) override;
    void notifyDaemonWithOpCodeForbackupset(const QString &opCode,
                                            const std::optional<QVariantList> &backupset = std::nullopt) override;
    QString mpcName() const override { return machineFolder; }
    qint64 askUser(const QString &message, const QStringList &buttons) override;
    qint64 askUserWithTitle(const QString &message, const QString &title, const QStringList &buttons) override;
    void showAlertAfterDaemonMessage(const QString &message, const QStringList &buttons,
                                     std::function<void()> afterAnswer = {}) override;
    void openPage(const QUrl &page) override { openedPages.append(page); }
    void afterDelay(int milliseconds, std::function<void()> step) override;
    // --- Session logs: the real day records and session upload ---
    void sendSessionLogInformationWithOperation(const QString &operation, qint64 totalFileCount, qint64 syncFileCount,
                                                const QString &sessionLogFilePath, const QString &duration,
                                                bool isDisplayMinusInsteadOfZero) override
    {
        sessionLogs.sendSessionLogInformationWithOperation(operation, totalFileCount, syncFileCount, sessionLogFilePath,
                                                           duration, isDisplayMinusInsteadOfZero);
    }
    void sessionLogInformation(const QVariantMap &request) override { sessionLogs.sessionLogInformation(request); }
    void sessionLogsUploadWithOperationsDetails(const QVariantMap &details) override
    {
        sessionLogs.sessionLogsUploadWithOperationsDetails(details);
    }
    void updateDesktopBackupReport(const QString &operation) override { sessionLogs.updateDesktopBackupReport(operation); }
    void updateFinalStatusSummaryInDesktopBackupReport(const QString &operation) override
    {
        sessionLogs.updateFinalStatusSummaryInDesktopBackupReport(operation);
    }
    SessionLogs sessionLogs{[this] { return mpcName(); }};
    // --- end ---

    QuestionClicks clicks{QuestionClicks::declining()};
    // Titles given with askUserWithTitle, in the order asked (null for askUser).
    QStringList titles;
    QList<QUrl> openedPages;
    double delayScale = 0.0;
    QStringList updatedChannels;
    // Request-file op codes with the set they carried (empty: none given).
    QList<QPair<QString, QVariantList>> notifiedOpCodes;
    QString machineFolder = QStringLiteral("/TestMachine");
    // --- Local backup view tests ---
    // Every delay asked for, unscaled, in the order asked.
    QList<int> requestedDelays;
    // --- end ---

    // --- Set and backup view tests ---
    // From now on each channel asked for also goes to the daemon as a
    // "RemoteManage" marker (its type and channel only), so that a test sees
    // its place among the views' own frames.
    void markChannelsOnDaemonLink();

signals:
    // A settings channel was asked for, after it was recorded: a test that
    // checks the order against the daemon frames marks it in their stream.
    void detailsServerUpdated(const QString &channel);
    // --- end ---

private:
    SessionState mState;
    Quota mQuota{mState};
    DaemonClient mDaemon{mState};
    AccountFiles mFiles;
};
