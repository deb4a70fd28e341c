// The Settings tab: a value changed and saved reaches the settings file the
// daemon and the monitor read, and the daemon hears of it once per channel.

#include "SettingsRoads.h"

#include <QFile>
#include <QFileInfo>

namespace {

class SettingsRoad : public SettingsRoads {
protected:
    void SetUp() override
    {
        SettingsRoads::SetUp();
        // Without deduplication no nickname run of the utility tells the
        // daemon of its own.
        account().kind = AccountKind::Storage;
    }
    // Signs in and shows the Settings tab once the daemon has had every
    // notice of the sign-in; the notices received so far.
    qsizetype showSettings()
    {
        signIn();
        // The sign-in announces every settings channel, in one burst.
        qsizetype settled = -1;
        check(waitForCondition([&] {
                  const QList<QVariantMap> notices = daemonData(QStringLiteral("RemoteManage"));
                  for (qsizetype i = 0; i < notices.size(); ++i) {
                      if (notices.at(i).value(QStringLiteral("ChannelType")) == QStringLiteral("OnlineBackupSet")
                          && notices.size() >= i + 5) {
                          settled = notices.size();
                          return true;
                      }
                  }
                  return false;
              }),
              QStringLiteral("the daemon never heard the sign-in's settings channels"));
        showTab(QStringLiteral("Settings"));
        find(QStringLiteral("Save Settings"));
        return settled;
    }
    // The channels of the notices after the first count, once a save on
    // the Scheduler tab has been heard after them.
    QStringList channelsSince(qsizetype count)
    {
        const int schedulers = remoteManage(QStringLiteral("Scheduler"));
        showTab(QStringLiteral("Scheduler"));
        press(QStringLiteral("Save Changes"));
        check(waitForCondition([&] { return remoteManage(QStringLiteral("Scheduler")) > schedulers; }),
              QStringLiteral("the scheduler's save was not heard"));
        QStringList channels;
        const QList<QVariantMap> notices = daemonData(QStringLiteral("RemoteManage"));
        for (qsizetype i = count; i < notices.size(); ++i)
            channels << notices.at(i).value(QStringLiteral("ChannelType")).toString();
        channels.removeLast();
        return channels;
    }
    QVariantMap settings() const { return entryOf(ApplicationFile::AppDefaultSettings); }
};

} // namespace

TEST_F(SettingsRoad, AChangedValueIsSavedAndTheDaemonToldOncePerChannel)
{
    const qsizetype before = showSettings();
    expectEveryControlNamed(QStringLiteral("Save Settings"));
    const bool shown = find(QStringLiteral("Show hidden files"))->state().checked;
    toggle(QStringLiteral("Show hidden files"));
    press(QStringLiteral("Save Settings"));
    EXPECT_TRUE(waitForCondition(
        [&] { return settings().value(QStringLiteral("ShowHiddenFilesKey ")).toBool() == !shown; }));
    EXPECT_EQ(channelsSince(before), (QStringList{"archivecleanup", "Settings"}));
}

TEST_F(SettingsRoad, AChangedBoxIsOfferedForSavingOnLeavingTheTab)
{
    showSettings();
    const bool woken = find(QStringLiteral("Wake up the computer for a scheduled backup"))->state().checked;
    toggle(QStringLiteral("Wake up the computer for a scheduled backup"));
    answer(QStringLiteral("Do you want to save the changes?"), QStringLiteral("Yes"));
    showTab(QStringLiteral("Backup"));
    ASSERT_TRUE(armedStepsRan()) << "leaving the tab did not offer to save";
    EXPECT_TRUE(waitForCondition(
        [&] { return settings().value(QStringLiteral("SleepWakeupModeKey")).toBool() == !woken; }));
}

TEST_F(SettingsRoad, TheComputerNameIsSaved)
{
    showSettings();
    setText(QStringLiteral("Computer Name"), QStringLiteral("StudioMac"));
    press(QStringLiteral("Save Settings"));
    EXPECT_TRUE(waitForCondition([this] {
        return entryOf(ApplicationFile::MultiplePCStateFilePath).value(QStringLiteral("MultipleMacFolderName"))
               == QStringLiteral("StudioMac");
    }));
    EXPECT_EQ(valueOf(QStringLiteral("Computer Name")), QStringLiteral("StudioMac"));
}

TEST_F(SettingsRoad, ASaveTheFileRefusesSaysWhyAndKeepsTheEdits)
{
    showSettings();
    const bool shown = find(QStringLiteral("Show hidden files"))->state().checked;
    toggle(QStringLiteral("Show hidden files"));
    // The settings file's folder takes no new file: the file reads as before
    // and cannot be replaced.
    const QString file = applicationFile(ApplicationFile::AppDefaultSettings);
    FolderTakingNoFiles locked(QFileInfo(file).absolutePath());
    ASSERT_TRUE(locked.held());
    // The save says why in one alert, for the settings and for the
    // bandwidth kept apart for the daemon; the shared folder adds no notice
    // of its own (an alert nothing was armed for fails the road).
    QString said;
    answerAlert(QStringLiteral("OK"), &said);
    press(QStringLiteral("Save Settings"));
    check(waitForCondition([this] { return armedStepsRan(); }), QStringLiteral("no alert told of the failed save"));
    EXPECT_TRUE(said.contains(QStringLiteral("Your settings could not be saved"))) << said.toStdString();
    EXPECT_TRUE(said.contains(file + QStringLiteral(": Permission denied"))) << said.toStdString();
    EXPECT_TRUE(said.contains(applicationFile(ApplicationFile::DeamonPreferencePath) + QStringLiteral(": Permission denied"))) << said.toStdString();
    EXPECT_EQ(settings().value(QStringLiteral("ShowHiddenFilesKey ")).toBool(), shown);
    // The edit is still there to save, once the folder takes files again.
    locked.release();
    answer(QStringLiteral("Do you want to save the changes?"), QStringLiteral("Yes"));
    showTab(QStringLiteral("Backup"));
    EXPECT_TRUE(waitForCondition([this] { return armedStepsRan(); })) << "leaving the tab did not offer to save";
    EXPECT_TRUE(waitForCondition(
        [&] { return settings().value(QStringLiteral("ShowHiddenFilesKey ")).toBool() == !shown; }));
}

TEST_F(SettingsRoad, EveryPartOfTheTabNamesItsControlsAndShowsThemWhole)
{
    showSettings();
    // General is shown first; each other part is picked as a keyboard does,
    // then General again; a control of the part shows it is there. The
    // parts are page tabs of one page, as a screen reader announces them.
    expectNamedAndWhole(QStringLiteral("Save Settings"));
    const QList<QPair<QString, QString>> parts{
        {QStringLiteral("Exclusions"), QStringLiteral("Excluded files and folders")},
        {QStringLiteral("Archive Cleanup"), QStringLiteral("Periodic Archive Cleanup")},
        {QStringLiteral("Bandwidth Throttle"), QStringLiteral("Throttle value")},
        {QStringLiteral("General"), QStringLiteral("Show hidden files")}};
    for (const auto &[part, landmark] : parts) {
        SCOPED_TRACE(part.toStdString());
        press(part, QAccessible::PageTab);
        find(landmark);
        expectNamedAndWhole(QStringLiteral("Save Settings"));
    }
}
