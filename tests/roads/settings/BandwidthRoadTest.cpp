// The bandwidth window of the Backup tab: a slider moved and saved reaches
// the daemon's preference file and the daemon hears of it.

#include "SettingsRoads.h"

namespace {

// Both tests arm steps for the bandwidth window, then press the button that opens it; the steps
// change a control and press Save. Once the steps have run, the tests wait for the daemon's
// message and compare it and the stored preferences with what was set. The account kind is set
// after the base class's setup and before signing in.
class BandwidthRoad : public SettingsRoads {
protected:
    void SetUp() override
    {
        SettingsRoads::SetUp();
        // The window is offered on accounts without deduplication.
        account().kind = AccountKind::Storage;
    }
    QVariantMap daemonPreferences() const { return entryOf(ApplicationFile::DeamonPreferencePath); }
};

} // namespace

TEST_F(BandwidthRoad, AMovedSliderIsSavedAndTheDaemonTold)
{
    signIn();
    showTab(QStringLiteral("Backup"));
    // Armed before Bandwidth is pressed, so that the steps are waiting when the window shows.
    whenShown(QStringLiteral("Throttle value"), [this] {
        expectEveryControlNamed();
        setValue(QStringLiteral("Throttle value"), 40);
        press(QStringLiteral("Save"));
    });
    press(QStringLiteral("Bandwidth"));
    ASSERT_TRUE(waitForCondition([this] { return armedStepsRan(); })) << "the bandwidth window was not shown";
    ASSERT_TRUE(daemonReceived(QStringLiteral("bandwidthThrottleChanged")));
    const QVariantMap told = daemonData(QStringLiteral("bandwidthThrottleChanged")).constLast();
    EXPECT_EQ(told.value(QStringLiteral("userName")).toString(), kAccount);
    // The key is present only when the switch was turned: here just the value moved, while the
    // test below turns the switch and expects "Changed".
    EXPECT_FALSE(told.contains(QStringLiteral("IsBandwidthThrottleChanged"))) << "the switch was not turned";
    EXPECT_EQ(daemonPreferences().value(QStringLiteral("BandwidthThrottleKey")).toInt(), 40);
    EXPECT_FALSE(isShown(QStringLiteral("Throttle value"))) << "the window stayed open";
}

TEST_F(BandwidthRoad, TurningAutoPauseOnShowsBothValuesAndIsSaved)
{
    signIn();
    showTab(QStringLiteral("Backup"));
    whenShown(QStringLiteral("Auto-pause"), [this] {
        toggle(QStringLiteral("Auto-pause"));
        // With auto-pause on there are two sliders; this one is only looked for, and the other is
        // moved.
        find(QStringLiteral("Computer in use"), QAccessible::Slider);
        setValue(QStringLiteral("Computer not in use"), 70);
        press(QStringLiteral("Save"));
    });
    press(QStringLiteral("Bandwidth"));
    ASSERT_TRUE(waitForCondition([this] { return armedStepsRan(); })) << "the bandwidth window was not shown";
    ASSERT_TRUE(daemonReceived(QStringLiteral("bandwidthThrottleChanged")));
    EXPECT_EQ(daemonData(QStringLiteral("bandwidthThrottleChanged")).constLast().value(QStringLiteral("IsBandwidthThrottleChanged")),
              QStringLiteral("Changed"));
    const QVariantMap stored = daemonPreferences();
    EXPECT_TRUE(stored.value(QStringLiteral("EnableBandwidthThrottleKey")).toBool());
    // The value for an idle computer has a key of its own, apart from the BandwidthThrottleKey
    // used by the single slider.
    EXPECT_EQ(stored.value(QStringLiteral("BandwidthThrottleForIdleKey")).toInt(), 70);
}
