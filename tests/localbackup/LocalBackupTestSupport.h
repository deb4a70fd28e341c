#pragma once

#include "DaemonStandIn.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "EventLoopWait.h"
#include "FakeSession.h"
#include "TestAccount.h"
#include "TestEnvironment.h"

#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "localbackup/LocalBackupViewController.h"
#include "platform/ConsoleUser.h"
#include "platform/PropertyList.h"
#include "platform/StartupVolume.h"
#include "ui/BackupSummaryPanel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <gtest/gtest.h>

// The local backup view over a fake session linked to the daemon stand-in,
// signed in as "Alice" (another user, "tester", at the screen; the profile
// this program's own user's), with a drive
// "Backup Drive" under the test's mount root when the view is set up, and
// recorded as the destination. What the view asks of the shell is recorded from its signals.
class LocalBackupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setUpTestAccount();
        User::sharedUser()->setMAccountPlanType(QString());
        platform::ConsoleUser::setOverride(QStringLiteral("tester"));
        session.state().loggedInProfileName = HCUtility::currentConsoleUserName();
        // The queries read the members when asked, so a test changes a neighbour's answer just by
        // setting the member.
        session.state().setTabListSelectedRowQuery([this] { return selectedRow; });
        session.state().setLocalPaneOnScreenQuery([this] { return localPaneOnScreen; });
        session.state().setRestoreSourceIsOnlineAccountQuery([this] { return restoreShowsOnlineAccount; });
        // A drive present when the view is set up: the view lists it.
        drive = mountDrive(QStringLiteral("Backup Drive"));
        view = new LocalBackupViewController(&views);
        view->setSession(&session);
        listen();
        ASSERT_TRUE(daemon.start(env.keys().value(QStringLiteral("TCPPortFile")).toString()));
        session.daemon().setReconnectBackoff(20, 80);
        session.daemon().connectToDaemon();
        ASSERT_TRUE(waitForCondition([this] { return session.daemon().connected(); }));
        // The ping that follows connecting has to arrive before the clearing, or it could turn up
        // later among a test's own messages.
        ASSERT_TRUE(waitForCondition([this] { return !daemon.receivedOfType("PingMessage").isEmpty(); }));
        daemon.clearReceived();
        writeLoginDetails();
        // The folders the program's files and traces go into.
        QDir().mkpath(QFileInfo(env.keys().value("AppInterfaceTraceFilePath").toString()).absolutePath());
        QDir().mkpath(file(ApplicationFile::SessionLogsNewFolderPath));
        chooseDestination(QStringLiteral("Backup Drive"));
        view->setLocalBackupSetArray({QStringLiteral("/Users/tester/Documents")});
    }
    // The console user override and the shared User outlive the fixture, so they are put back for
    // the next test in the process.
    void TearDown() override
    {
        platform::ConsoleUser::clearOverride();
        HCUtility::setUserTypeWithDedupState(false);
        User::sharedUser()->setMAccountPlanType(QString());
    }

    static QString file(int number) { return OVSupportFileManager::ovFileManager()->pathForApplicationFile(number); }
    // Makes the folder first. A failed ASSERT returns from this helper only, so the calling test
    // goes on.
    static void write(int number, const QVariant &value)
    {
        QDir().mkpath(QFileInfo(file(number)).absolutePath());
        ASSERT_TRUE(platform::PropertyList::write(file(number), value));
    }
    static void writeLoginDetails() { write(ApplicationFile::LoginDetailsFilePath, QVariantMap{{"Username", "Alice"}}); }
    QString mountDrive(const QString &name)
    {
        // A drive here is just a folder under the mount root; calling again with the same name
        // returns the same path.
        const QString path = env.mountRoot() + QLatin1Char('/') + name;
        QDir().mkpath(path);
        return path;
    }
    // The account's remembered destination (its multi-computer entry) and
    // the record of the chosen destination.
    void chooseDestination(const QString &name)
    {
        // Replaces the whole file, leaving Alice's entry as the only one.
        write(ApplicationFile::MultiplePCStateFilePath,
              QVariantMap{{"Alice", QVariantMap{{"LocalBackupPath", name}}}});
        QDir().mkpath(QFileInfo(file(ApplicationFile::DestinationDrivePath)).absolutePath());
        QFile record(file(ApplicationFile::DestinationDrivePath));
        ASSERT_TRUE(record.open(QIODevice::WriteOnly));
        // The record holds the full path, not the name: Second is stored as the mount root
        // followed by /Second.
        record.write((env.mountRoot() + QLatin1Char('/') + name).toUtf8());
        // What the shell gives the view at sign-in.
        view->setMLocalVolume(name);
    }
    void writeSavedSet(const QStringList &paths) { write(ApplicationFile::LocalBackupsetPath, QVariantList(paths.cbegin(), paths.cend())); }

    // Every message the daemon has seen once a marker sent after them has
    // arrived: what is not there by then was never sent.
    QList<QVariantMap> settled(const QString &type)
    {
        bool arrived = false;
        // The marker travels over the same link as the view's messages, so it cannot overtake
        // them. If it does not come, arrived stays false and the check below fails.
        const QList<QVariantMap> all = daemon.settledMessages(
            [this](const QVariantMap &marker) { session.daemon().sendDataTag(marker, 0); }, &arrived);
        EXPECT_TRUE(arrived);
        QList<QVariantMap> out;
        for (const QVariantMap &message : all) {
            if (message.value("type").toString() == type)
                out.append(message);
        }
        return out;
    }
    // Action types in order of arrival. A message without the field would read as 0, the same as a
    // start.
    QList<int> sentActions()
    {
        QList<int> actions;
        for (const QVariantMap &message : settled("clientCoreOperation"))
            actions.append(message.value("data").toMap().value("actionType").toInt());
        return actions;
    }

    // An "operationProgress" of this local backup, primed as the shell
    // primes the view on a job's first message.
    static QVariantMap progress(int type, const QVariantMap &data = {}, const QString &profile = HCUtility::currentConsoleUserName())
    {
        // The numbers 1 and 8 are those Backup Now puts in its own request, so these messages
        // belong to the same kind of job.
        return {{"type", "operationProgress"},       {"operationType", 1}, {"operationDetailedType", 8},
                {"progressType", type},             {"operationData", data}, {"profileName", profile},
                {"userName", "Alice"},               {"operationStartType", 0}};
    }
    // A completion is a progress message of type 6 whose status and figures sit inside
    // operationData.
    static QVariantMap completion(int status, const QVariantMap &stats = {}, bool showSummary = true,
                                  const QString &profile = HCUtility::currentConsoleUserName())
    {
        return progress(6, {{"completionStatus", status}, {"shouldShowDisplaySummary", showSummary}, {"statsData", stats}},
                        profile);
    }
    // Scheduled and interactive jobs differ here only in the interactive flag; the process name
    // and job type are the same.
    void firstMessage(bool scheduled = false)
    {
        session.daemon().setCurrentProcess({"LocalBackupOp"});
        view->setProgressValueWithJobType("Local");
        view->setMInteractiveOperation(!scheduled);
        view->setMOtherClient(true);
    }
    // Through the daemon link, as the shell routes it.
    void deliver(const QVariantMap &message)
    {
        int seen = 0;
        const QMetaObject::Connection connection =
            QObject::connect(&session.daemon(), &DaemonClient::progress, view, [this, &seen](const QVariantMap &m) {
                // The view is called before seen is raised, so once the wait ends the message has
                // been handled.
                view->didReceiveOperationProgress(m);
                ++seen;
            });
        daemon.send(message);
        EXPECT_TRUE(waitForCondition([&seen] { return seen == 1; }));
        // The lambda refers to the local seen, and a connection left in place would also hand the
        // next message to the view twice.
        QObject::disconnect(connection);
    }
    bool summaryShown() { return view->mBackupCancelPanel()->isVisible(); }
    QString summaryText() { return view->mBackupCancelPanel()->summaryText(); }
    void closeSummary() { view->CloseClicked(); }

    // The trace file's text so far.
    QString traceText()
    {
        // Lines still buffered by the logger would be missing from the file without this.
        HCBackupProgressLogger::progressLogger()->flushAll();
        QFile trace(env.keys().value("AppInterfaceTraceFilePath").toString());
        return trace.open(QIODevice::ReadOnly) ? QString::fromUtf8(trace.readAll()) : QString();
    }

    // Signals noted in requests are stored as text with a flag as 1 or 0, so mini:1 means the mini
    // progress was hidden. The percentage and the enabled flags keep only their latest value.
    void listen()
    {
        using View = LocalBackupViewController;
        QObject::connect(view, &View::setBackupMiniProgressHiddenRequested, view,
                         [this](bool hidden) { miniHidden = hidden; requests << QStringLiteral("mini:%1").arg(hidden); });
        QObject::connect(view, &View::setBackupMiniPercentageRequested, view, [this](const QString &text) { miniPercentage = text; });
        QObject::connect(view, &View::selectRowRequested, view, [this](int row) { requests << QStringLiteral("selectRow:%1").arg(row); });
        QObject::connect(view, &View::changeBackupTypeRequested, view, [this](int tag) { requests << QStringLiteral("changeBackupType:%1").arg(tag); });
        QObject::connect(view, &View::setDisplayRefreshGuideRequested, view, [this](bool on) { requests << QStringLiteral("refreshGuide:%1").arg(on); });
        QObject::connect(view, &View::ShowAlertForEncryptionVerificationRequested, view, [this] { requests << "encryptionAlert"; });
        QObject::connect(view, &View::displaySchedulerViewRequested, view, [this] { requests << "scheduler"; });
        // Keeps whether an argument came with the request, not what it said.
        QObject::connect(view, &View::refreshRemoteViewRequested, view, [this](const QVariant &argument) {
            requests << (argument.isNull() ? QStringLiteral("remoteRefresh") : QStringLiteral("remoteRefresh:text"));
        });
        QObject::connect(view, &View::mpcNameTextEnabledRequested, view, [this](bool on) { mpcNameEnabled = on; });
        QObject::connect(view, &View::backupLocationButtonEnabledRequested, view, [this](bool on) { onlineLocationEnabled = on; });
    }
    // Matches by prefix, so mini finds both mini:0 and mini:1, in the order they came.
    QStringList requestsNamed(const QString &prefix) const
    {
        QStringList out;
        for (const QString &request : requests)
            if (request.startsWith(prefix))
                out << request;
        return out;
    }

    TestEnvironment env;
    DaemonStandIn daemon;
    FakeSession session;
    // Parent and owner of the view. Declared after env, daemon and session, so it is destroyed
    // before them and the view goes while the session it uses still exists.
    QObject views;
    LocalBackupViewController *view = nullptr;
    QString drive;
    // The neighbours' answers.
    int selectedRow = 0;
    bool localPaneOnScreen = true;
    bool restoreShowsOnlineAccount = true;
    // What the view asked of them.
    QStringList requests;
    bool miniHidden = true;
    QString miniPercentage;
    bool mpcNameEnabled = true;
    bool onlineLocationEnabled = true;
};
