#include "EventLoopWait.h"
#include "TestEnvironment.h"
#include "ZarnStandIn.h"

#include "storage/operations/DataTransferRateController.h"
#include "storage/operations/DataTransferRateView.h"
#include "storage/utility/OVCommandExcecuter.h"

#include "foundation/config/User.h"

#include <QObject>

#include <gtest/gtest.h>

namespace {

// One rate as the utility writes it, with the two texts expected from it.
struct RateCase {
    const char *rate;
    const char *speed;
    const char *timePerGB;
};

// The speed is the rate times 8, with kilobytes first divided by 1024: 512 kb/s gives 0.5 * 8 =
// 4.00 Mb/sec. The time is 1,048,576 kilobytes divided by the rate in kilobytes: 2.00 mb/s is 2048
// kb/s, so 512 seconds, or 8 mins 32 sec.
TEST(DataTransferRateTexts, SpeedAndTimePerGigabyte)
{
    // The rows cover the edges of the wording. Once there are hours the seconds are dropped, and
    // parts that are zero are left out, as in "1 hours" and "1 mins". Fractions of a second are
    // cut: 1,048,576 / 20000 is 52.4 and gives "52 sec". The unit may be in capitals.
    const RateCase cases[] = {
        {"2.00 mb/s", "16.00 Mb/sec", "8 mins 32 sec"},
        {"512.00 kb/s", "4.00 Mb/sec", "34 mins 8 sec"},
        // Not above 0: the speed takes 1, the time a whole 1,048,576 seconds.
        {"0.00 kb/s", "0.01 Mb/sec", "291 hours 16 mins"},
        {"512.00 KB/S", "4.00 Mb/sec", "34 mins 8 sec"},
        {"1024 kb/s", "8.00 Mb/sec", "17 mins 4 sec"},
        {"0.25 kb/s", "0.00 Mb/sec", "1165 hours 5 mins"},
        // 3630 seconds: the leftover half minute is not written.
        {"288.8639 kb/s", "2.26 Mb/sec", "1 hours"},
        {"1048576 kb/s", "8192.00 Mb/sec", "1 sec"},
        {"17476.2666 kb/s", "136.53 Mb/sec", "1 mins"},
        {"4096 kb/s", "32.00 Mb/sec", "4 mins 16 sec"},
        {"2048 kb/s", "16.00 Mb/sec", "8 mins 32 sec"},
        {"20000 kb/s", "156.25 Mb/sec", "52 sec"},
        // An unknown unit: no speed, and the number read as kilobytes per second.
        {"7.5 gb/s", "0.00 Mb/sec", "38 hours 50 mins"},
        {"", "0.00 Mb/sec", "291 hours 16 mins"},
    };
    for (const RateCase &c : cases) {
        SCOPED_TRACE(c.rate);
        EXPECT_EQ(DataTransferRateController::speedTextForRate(QString::fromUtf8(c.rate)), QString::fromUtf8(c.speed));
        EXPECT_EQ(DataTransferRateController::calulateTimePerGBForSpeed(QString::fromUtf8(c.rate)),
                  QString::fromUtf8(c.timePerGB));
    }
}

TEST(DataTransferRateTexts, SentencesAlertsAndAlternativeRate)
{
    TestEnvironment env;
    EXPECT_EQ(DataTransferRateController::timeTextForRate(QStringLiteral("2.00 mb/s"),
                                                          DataTransferRateController::Test::Upload),
              QStringLiteral("It will take 8 mins 32 sec to upload 1GB of data"));
    EXPECT_EQ(DataTransferRateController::timeTextForRate(QStringLiteral("2.00 mb/s"),
                                                          DataTransferRateController::Test::Download),
              QStringLiteral("It will take 8 mins 32 sec to download 1GB of data"));

    // The texts are matched with regard to case: the maintenance message in small letters is
    // recognised, but the same words with capitals fall through to the general message.
    const std::pair<const char *, const char *> alerts[] = {
        {"x: account is under maintenance\n", "Your account is under maintenance. Try later."},
        {"ovzarn: encryption verification failed\n", "Enter a valid encryption Key"},
        {"rsync: Account Is Under Maintenance", "Unable to retrieve the information. Try later."},
        {"connection refused", "Unable to retrieve the information. Try later."},
    };
    for (const auto &[error, message] : alerts)
        EXPECT_EQ(DataTransferRateController::alertMessageForError(QString::fromUtf8(error)), QString::fromUtf8(message));
    const QString older =
        DataTransferRateController::alertMessageForError(QStringLiteral("@ERROR: protocol version mismatch -- is"));
    // Just the beginning is compared, because a download address follows it.
    EXPECT_TRUE(older.startsWith(QStringLiteral("You are currently using an older version of the application. "
                                                "Download and install the latest version from https://")));

    // Here the number is multiplied by 8 without a change of unit: 12.5 gives 100.00. A negative
    // number is replaced by 1, which gives 8.00.
    EXPECT_EQ(DataTransferRateController::calculateDataRate(QStringLiteral("12.5")), QStringLiteral("100.00 Kb/sec"));
    EXPECT_EQ(DataTransferRateController::calculateDataRate(QStringLiteral("-3")), QStringLiteral("8.00 Kb/sec"));
}

// A line without a rate does not wipe out the one found before it, so the 512.00 kb/s of the third
// line stands although a fourth follows. With no rate at all the answer is a null string.
TEST(DataTransferRateTexts, LastRateLineWins)
{
    const QString output = QStringLiteral("<trf trf_type=\"upload\" trf_rate=\"1.00 mb/s\"/>\n"
                                          "garbage\n"
                                          "<trf trf_type=\"upload\" trf_rate=\"512.00 kb/s\"/>\n"
                                          "<trf trf_type=\"upload\"/>\n");
    EXPECT_EQ(DataTransferRateController::lastRateInOutput(output), QStringLiteral("512.00 kb/s"));
    EXPECT_TRUE(DataTransferRateController::lastRateInOutput(QStringLiteral("nothing\n")).isNull());
}

// The title is written both at the launch and with the result, so it holds whichever came last.
// Counting results apart from the texts lets a test prove that no result was shown.
class RecordingView : public QObject, public DataTransferRateView {
public:
    void setTestButtons(bool down, bool up, bool enabled) override
    {
        downOn = down;
        upOn = up;
        buttonsEnabled = enabled;
    }
    void launchWindowWithNameMsg(const QString &name, const QString &msg) override
    {
        title = name;
        progressMessage = msg;
        visible = true;
    }
    void upDateResultWithTimeMsgTitle(const QString &s, const QString &t, const QString &m,
                                      const QString &newTitle) override
    {
        speed = s;
        time = t;
        heading = m;
        title = newTitle;
        ++results;
    }
    void orderOut() override
    {
        visible = false;
        ++closes;
    }
    void showAlert(const QString &message) override { alerts << message; }

    bool downOn = false, upOn = false, buttonsEnabled = true, visible = false;
    QString title, progressMessage, speed, time, heading;
    QStringList alerts;
    int results = 0;
    int closes = 0;
};

class DataTransferRateRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        User *user = User::sharedUser();
        // The name is set with a capital, but the command line must carry it as "ann".
        user->setUserName(QStringLiteral("Ann"));
        user->setZarnServerIP(QStringLiteral("storage.example"));
        user->setPort(QStringLiteral("--port=2222"));
        user->setEncodedPwd(QStringLiteral("scrambled"));
        user->setEncodedPvtKey(QStringLiteral("scrambledkey"));
        controller()->setView(&view);
    }
    // The controller is shared by the whole process and outlives the fixture, so it must let go of
    // the view before that member is destroyed.
    void TearDown() override { controller()->setView(nullptr); }
    static DataTransferRateController *controller() { return DataTransferRateController::sharedController(); }
    bool waitForEnd()
    {
        return waitForCondition([this] { return !controller()->isTestRunning(); });
    }

    TestEnvironment env;
    ZarnStandIn zarn{env};
    RecordingView view;
};

TEST_F(DataTransferRateRun, DownloadShowsTheRateAndSendsItsOwnCommandLine)
{
    zarn.script({ZarnStandIn::Run::printing({"<trf trf_type=\"download\" trf_rate=\"2.00 mb/s\"/>\n"})});
    controller()->getDownloadTransferRate();
    // These checks come straight after the call, without a wait: the window is opened and its
    // buttons are disabled before control returns. A download test passes a single space as title,
    // an upload test an empty one.
    EXPECT_EQ(view.title, QStringLiteral(" "));
    EXPECT_EQ(view.progressMessage, QStringLiteral("Download bandwidth test is in progress..."));
    EXPECT_FALSE(view.buttonsEnabled);
    EXPECT_TRUE(view.upOn);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(view.speed, QStringLiteral("16.00 Mb/sec"));
    EXPECT_EQ(view.time, QStringLiteral("It will take 8 mins 32 sec to download 1GB of data"));
    EXPECT_EQ(view.heading, QStringLiteral("Your current download speed is:"));
    EXPECT_EQ(view.title, QStringLiteral("Download Speed"));
    EXPECT_TRUE(view.buttonsEnabled);
    EXPECT_TRUE(view.alerts.isEmpty());

    ASSERT_EQ(zarn.received().size(), 1);
    const ZarnStandIn::Received run = zarn.received().at(0);
    // This is the command line with its hidden values put back, in contrast to run.arguments, the
    // raw list checked below. As "scrambledkey" contains "scrambled", that check covers the key as
    // well as the password.
    EXPECT_EQ(run.effectiveArguments(),
              (QStringList{"--xml-output", "--encode", "--pvt-key=scrambledkey", "--port=2222",
                           "--password-file=scrambled", "--trf-downrate", "ann@storage.example::home/"}));
    // The scrambled password never shows in the process list.
    EXPECT_FALSE(run.arguments.join(QLatin1Char(' ')).contains(QStringLiteral("scrambled")));
}

TEST_F(DataTransferRateRun, UploadUsesTheRateTestOfTheBuilder)
{
    zarn.script({ZarnStandIn::Run::printing({"<trf trf_type=\"upload\" trf_rate=\"512.00 kb/s\"/>\n"})});
    controller()->getUploadTransferRate();
    EXPECT_EQ(view.title, QString());
    EXPECT_TRUE(view.downOn);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(view.speed, QStringLiteral("4.00 Mb/sec"));
    EXPECT_EQ(view.title, QStringLiteral("Upload Speed"));
    ASSERT_EQ(zarn.received().size(), 1);
    // Upload differs from download in this option; the download run sends --trf-downrate.
    EXPECT_TRUE(zarn.received().at(0).effectiveArguments().contains(QStringLiteral("--trf-uprate")));
}

TEST_F(DataTransferRateRun, FailuresEndWithOneAlertAndAClosedWindow)
{
    // Three ways to end without a rate: an error text, no output at all, and output whose record
    // lacks the rate.
    const std::pair<ZarnStandIn::Run, const char *> cases[] = {
        {ZarnStandIn::Run::failing("ovzarn: encryption verification failed\n"), "Enter a valid encryption Key"},
        {ZarnStandIn::Run::printing({}), "Unable to retrieve the information. Try later."},
        // Output without a rate must not leave the window waiting for ever.
        {ZarnStandIn::Run::printing({"<trf trf_type=\"upload\"/>\n"}), "Unable to retrieve the information. Try later."},
    };
    for (const auto &[run, message] : cases) {
        SCOPED_TRACE(message);
        // The view is kept through the three runs, so old alerts have to go before the exact
        // comparison. The results counter is not reset, so a result shown in an earlier round
        // would also be caught.
        view.alerts.clear();
        zarn.script({run});
        controller()->getUploadRate();
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(view.alerts, QStringList{QString::fromUtf8(message)});
        EXPECT_FALSE(view.visible);
        EXPECT_TRUE(view.buttonsEnabled);
        EXPECT_EQ(view.results, 0);
    }
}

TEST_F(DataTransferRateRun, ClosingDuringATestEndsSilently)
{
    zarn.script({ZarnStandIn::Run::hanging()});
    controller()->getDownloadRate();
    // Waits until the utility has really been started, so that the close meets a running test.
    ASSERT_TRUE(waitForCondition([this] { return zarn.received().size() == 1; }));
    controller()->closeWindow();
    // The closed mark is set at once and lasts until the stopped run has ended; further down it
    // must be false again, ready for the next test.
    EXPECT_TRUE(controller()->isClosed());
    ASSERT_TRUE(waitForEnd());
    // The stopped utility gives no rate either, but after a close this must not be reported as a
    // failure.
    EXPECT_TRUE(view.alerts.isEmpty());
    EXPECT_FALSE(view.visible);
    EXPECT_FALSE(controller()->isClosed());
    EXPECT_EQ(view.results, 0);
}

TEST_F(DataTransferRateRun, ANewTestReplacesTheRunningOne)
{
    // The runs are used up in order: the download gets the hanging one, the upload the one that
    // prints a rate.
    zarn.script({ZarnStandIn::Run::hanging(),
                 ZarnStandIn::Run::printing({"<trf trf_type=\"upload\" trf_rate=\"1024 kb/s\"/>\n"})});
    controller()->getDownloadRate();
    ASSERT_TRUE(waitForCondition([this] { return zarn.received().size() == 1; }));
    controller()->getUploadRate();
    ASSERT_TRUE(waitForEnd());
    // One result and no alert: the replaced download must report neither its missing rate nor its
    // forced end. The upload's 1024 kb/s gives 1024 seconds, or 17 mins 4 sec.
    EXPECT_EQ(view.results, 1);
    EXPECT_EQ(view.title, QStringLiteral("Upload Speed"));
    EXPECT_EQ(view.time, QStringLiteral("It will take 17 mins 4 sec to upload 1GB of data"));
    EXPECT_TRUE(view.alerts.isEmpty());
}

} // namespace
