// The account menu's switch to another account and its two bandwidth tests,
// each judged where it lands: the daemon told to stop this user's backup,
// the transfer utility asked for the rate, the rate shown.

#include "RunningBackupRoad.h"

namespace {

const QString kSwitchQuestion = QStringLiteral(
    "If you switch to another Orvane account on this computer, you will lose all your scheduled backup jobs. "
    "\n\nAre you sure you want to switch your account?");
constexpr int kStopAction = 3;

} // namespace

class AccountMenuRoad : public RunningBackupRoad {
protected:
    // The stops of an online backup the daemon was sent.
    int backupStops() const
    {
        int stops = 0;
        for (const QVariantMap &operation : daemonData(QStringLiteral("clientCoreOperation"))) {
            if (operation.value(QStringLiteral("operationType")).toInt() == 0
                && operation.value(QStringLiteral("actionType")).toInt() == kStopAction)
                ++stops;
        }
        return stops;
    }
    // The bandwidth tests show in the menu once asked for, and stay until
    // asked for again.
    void showBandwidthTests()
    {
        if (isShown(QStringLiteral("Upload")))
            return;
        if (!isShown(QStringLiteral("Bandwidth Test")))
            press(QStringLiteral("Account menu"));
        find(QStringLiteral("Bandwidth Test"));
        if (!isShown(QStringLiteral("Upload")))
            press(QStringLiteral("Bandwidth Test"));
        find(QStringLiteral("Upload"));
    }
    int runsOf(const QString &option) const { return int(utilityRuns({option}).size()); }
    QString shownText(const QString &text) { return isShown(text, QAccessible::StaticText) ? text : QString(); }
};

// "Sign in as a different user" asks first. "No" leaves the running backup
// alone; "Yes" stops this user's interactive backup at the daemon, so the
// next account does not inherit it.
TEST_F(AccountMenuRoad, SigningInAsADifferentUserAsksThenStopsThisUsersBackup)
{
    signIn();
    daemonRunsABackup();
    daemon.clearReceived();

    press(QStringLiteral("Account menu"));
    answer(kSwitchQuestion, QStringLiteral("No"));
    press(QStringLiteral("Sign in as a different user"));
    check(waitForCondition([this] { return armedStepsRan(); }), QStringLiteral("the switch was not asked about"));

    press(QStringLiteral("Account menu"));
    answer(kSwitchQuestion, QStringLiteral("Yes"));
    press(QStringLiteral("Sign in as a different user"));
    check(waitForCondition([this] { return backupStops() > 0; }),
          QStringLiteral("the daemon was not told to stop the backup"));
    // "No" sent nothing: the one stop is the answer "Yes"'s.
    EXPECT_EQ(backupStops(), 1);
}

// Upload and Download each run the utility's own rate test, and the rate it
// measured is shown, in megabits a second.
TEST_F(AccountMenuRoad, UploadAndDownloadMeasureTheirRate)
{
    signIn();
    zarn->answer({QStringLiteral("--trf-uprate")},
                 ZarnStandIn::Run::printing({"<trf trf_type=\"upload\" trf_rate=\"512.00 kb/s\"/>\n"}));
    zarn->answer({QStringLiteral("--trf-downrate")},
                 ZarnStandIn::Run::printing({"<trf trf_type=\"download\" trf_rate=\"2.00 mb/s\"/>\n"}));
    showBandwidthTests();
    check(runsOf(QStringLiteral("--trf-uprate")) == 0 && runsOf(QStringLiteral("--trf-downrate")) == 0,
          QStringLiteral("a rate was measured before it was asked for"));

    press(QStringLiteral("Upload"));
    check(waitForCondition([this] { return !shownText(QStringLiteral("4.00 Mb/sec")).isEmpty(); }),
          QStringLiteral("the upload rate is not shown; shown:\n") + ScreenReader::describeShown());
    EXPECT_TRUE(isShown(QStringLiteral("Your current upload speed is:"), QAccessible::StaticText));
    EXPECT_EQ(runsOf(QStringLiteral("--trf-uprate")), 1);
    EXPECT_EQ(runsOf(QStringLiteral("--trf-downrate")), 0);

    showBandwidthTests();
    press(QStringLiteral("Download"));
    check(waitForCondition([this] { return !shownText(QStringLiteral("16.00 Mb/sec")).isEmpty(); }),
          QStringLiteral("the download rate is not shown; shown:\n") + ScreenReader::describeShown());
    EXPECT_TRUE(isShown(QStringLiteral("Your current download speed is:"), QAccessible::StaticText));
    EXPECT_EQ(runsOf(QStringLiteral("--trf-downrate")), 1);
    EXPECT_EQ(runsOf(QStringLiteral("--trf-uprate")), 1);
}
