// The tab area and the other programs of the session: the monitor's logs,
// the request to show the logs here, and the scheduled job's progress.

#include "TabListFixture.h"

#include "EventLoopWait.h"
#include "foundation/config/HCLocalizedString.h"
#include "platform/ConsoleUser.h"
#include "platform/DistributedNotificationCenter.h"
#include "session/SessionValues.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Notifications seen on the session bus. Other test programs share it: the
// names a test listens for are its own. Everything posted before a marker
// has arrived once the marker has.
class BusRecorder {
public:
    BusRecorder()
    {
        // Passing mContext ties the connection to this recorder: Qt drops it when mContext is
        // destroyed, so the lambda is not called for a recorder that is gone.
        QObject::connect(platform::DistributedNotificationCenter::defaultCenter(),
                         &platform::DistributedNotificationCenter::notificationPosted, &mContext,
                         [this](const QString &name, const QVariantMap &) { mSeen << name; });
    }
    static QString uniqueName(const char *stem)
    {
        return QString::fromLatin1(stem) + QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
    bool seen(const QString &name) const { return mSeen.contains(name); }
    bool waitFor(const QString &name) const
    {
        return waitForCondition([&] { return seen(name); });
    }
    // Posts a marker and waits for it.
    bool flush() const
    {
        // A new name for each call, so that a marker from an earlier flush cannot end the wait too
        // soon.
        const QString marker = uniqueName("marker-");
        return platform::DistributedNotificationCenter::post(marker) && waitFor(marker);
    }

private:
    QObject mContext;
    QStringList mSeen;
};

class TabMonitorTest : public TabListTest {
protected:
    void SetUp() override
    {
        TabListTest::SetUp();
        // viewLogsFile() lies in this folder. The path is a session value, so the folder is made
        // after the base SetUp().
        QDir().mkpath(SessionValues::keyPath(QStringLiteral("ApplicationRootFolderPath")));
    }
    void TearDown() override
    {
        // The override is set through a static function and not held by the fixture, so without
        // this it would carry over into later tests.
        platform::ConsoleUser::clearOverride();
        TabListTest::TearDown();
    }
    // This test program plays the monitor, running for the console user.
    void monitorRuns(bool runs)
    {
        if (!runs) {
            env.setKey(QStringLiteral("MonitorName"), QStringLiteral("no-such-monitor"));
            return;
        }
        // Two things have to match for the monitor to count as running: a process of the
        // configured name, here this executable's own file name, and its owner being the console
        // user, here the effective user of the test.
        env.setKey(QStringLiteral("MonitorName"), QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        platform::ConsoleUser::setOverride(platform::ConsoleUser::nameForUid(geteuid()));
    }
    static QString viewLogsFile()
    {
        return SessionValues::keyPath(QStringLiteral("ApplicationRootFolderPath")) + QStringLiteral("/viewLogs");
    }
    BusRecorder bus;
};

} // namespace

TEST_F(TabMonitorTest, ViewLogsButtonAsksTheRunningMonitorElseLeavesItTheFileAndStartsIt)
{
    const QString viewLogs = BusRecorder::uniqueName("view-logs-");
    env.setKey(QStringLiteral("ViewLogs"), viewLogs);
    install(Account::Storage);

    monitorRuns(false);
    tabs()->mViewLogsButton()->click();
    QFile file(viewLogsFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("ViewLogs"));
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(viewLogsFile()).constData(), &info), 0);
    // The mask keeps the permission bits and drops the file type. 0660 means read and write for
    // owner and group, and nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0660u) << "the monitor reads it as a member of the shared group";
    EXPECT_EQ(recorded.monitorLaunches, 1);

    // Removed so that the check for its absence below proves the second click wrote no new one.
    QFile::remove(viewLogsFile());
    monitorRuns(true);
    tabs()->mViewLogsButton()->click();
    EXPECT_TRUE(bus.waitFor(viewLogs));
    EXPECT_FALSE(QFileInfo::exists(viewLogsFile()));
    // The counter still holds the launch from the first half, so 1 means that none was added.
    EXPECT_EQ(recorded.monitorLaunches, 1) << "a running monitor is not started again";
}

TEST_F(TabMonitorTest, AFailedViewLogsWriteIsTracedAndTheMonitorStillStarts)
{
    install(Account::Storage);
    monitorRuns(false);
    // A folder in the file's place makes the write fail.
    ASSERT_TRUE(QDir().mkpath(viewLogsFile()));
    ServiceTestFiles::prepareTraceFolder();
    tabs()->viewLogsFromMonitor();
    EXPECT_TRUE(ServiceTestFiles::appInterfaceTrace().contains(QStringLiteral("View log request not written")));
    // The failed write must not end the request early: the launch comes regardless.
    EXPECT_EQ(recorded.monitorLaunches, 1);
}

TEST_F(TabMonitorTest, LogsRequestedOnTheBusOpenTheLogViewer)
{
    const QString request = BusRecorder::uniqueName("view-logs-here-");
    env.setKey(QStringLiteral("ViewLogsInOrvane"), request);
    install(Account::Storage);
    controller.setIsLoginCompleted(false);
    // Either the marker file or the flag in the notification lets a request through. With the file
    // gone, the flag alone decides.
    QFile::remove(OVTabViewController::viewLogMarkerPath());
    const QVariantMap launched{{QStringLiteral("appIsLaunchedAlready"), true}};

    // Another name, and this name without the marker or the flag, change
    // nothing.
    ASSERT_TRUE(platform::DistributedNotificationCenter::post(BusRecorder::uniqueName("other-"), {}, launched));
    ASSERT_TRUE(platform::DistributedNotificationCenter::post(request));
    // Proving that nothing happened needs a point in time: once the marker is back, the two posts
    // before it have been delivered as well.
    ASSERT_TRUE(bus.flush());
    EXPECT_TRUE(tabs()->mViewLogContainerView()->isHidden());

    ASSERT_TRUE(platform::DistributedNotificationCenter::post(request, {}, launched));
    ASSERT_TRUE(waitForCondition([this] { return !tabs()->mViewLogContainerView()->isHidden(); }));
    // Nobody is signed in: the sign-in offer, not the account controls.
    EXPECT_FALSE(tabs()->mLoginToYourAccountBtn()->isHidden());
    EXPECT_TRUE(tabs()->mLoginButton()->isHidden());
}

TEST_F(TabMonitorTest, SchedulerProgressIsAskedOnlyForAClickWhileNoViewFollowsTheJob)
{
    install(Account::Storage);
    struct Case {
        const char *name;
        const char *heading;
        bool clicked;
        bool backupInteractive;
        bool restoreInteractive;
        bool posted;
    };
    // The heading tells which job is meant, and so which view's flag counts. With "Scheduled
    // backup" a false backup flag stops the post, and with "Scheduled restore" a false restore
    // flag does. A paused backup still counts as a job, "Next Scheduled Event" does not.
    const Case cases[] = {
        {"running scheduled backup, clicked", "Scheduled backup is in progress...", true, true, true, true},
        {"paused, clicked", "Backup status : Paused", true, true, true, true},
        {"scheduled restore, clicked", "Scheduled restore is in progress...", true, true, true, true},
        {"the program, not a click", "Scheduled backup is in progress...", false, true, true, false},
        {"the backup view follows its own job", "Scheduled backup is in progress...", true, false, true, false},
        {"the restore view follows its own job", "Scheduled restore is in progress...", true, true, false, false},
        {"nothing scheduled runs", "Next Scheduled Event", true, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new name in every round, so that a post from an earlier case cannot be taken for one
        // from this case.
        const QString name = BusRecorder::uniqueName("scheduler-progress-");
        env.setKey(QStringLiteral("ShowSchedulerProgress"), name);
        tabs()->setSchedulerMiniHeadingString(QString::fromLatin1(c.heading), false, QString());
        tabs()->setNextScheduleString(QStringLiteral("Show progress details"));
        backup->setMInteractiveOperation(c.backupInteractive);
        remote->setIsInteractive(c.restoreInteractive);
        // Leave the Scheduler row, which the previous round ended on, so that the last check sees
        // a real switch.
        pick(0);
        if (c.clicked)
            tabs()->mSchedulerScreenShowButton()->click();
        else
            tabs()->showSchedulerScreen(nullptr);
        // Needed for the cases that expect no post: without waiting for the marker, seen() could
        // be false merely because the notification was still on its way.
        ASSERT_TRUE(bus.flush());
        EXPECT_EQ(bus.seen(name), c.posted);
        EXPECT_EQ(tabs()->selectedRow(), 2) << "the Scheduler tab comes forward either way";
    }
}
