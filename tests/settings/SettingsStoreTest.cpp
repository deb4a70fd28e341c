#include "SettingsPaneTestSupport.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/VerifySelectionSettings.h"
#include "settings/NetworkViewController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

namespace {

// A stored value as "type:value", so that a boolean never passes for an
// integer: the daemon and the monitor read them by type.
QString typed(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return QStringLiteral("bool:") + (value.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
    if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int)
        return QStringLiteral("int:") + value.toString();
    return QStringLiteral("%1:%2").arg(QString::fromLatin1(value.typeName()), value.toString());
}

QMap<QString, QString> typedEntry(const QVariantMap &entry)
{
    QMap<QString, QString> result;
    for (auto it = entry.cbegin(); it != entry.cend(); ++it)
        result.insert(it.key(), typed(it.value()));
    return result;
}

} // namespace

// The first save after sign-in fills the account's entry with every key,
// its stored type and its default; other accounts and the exclusion keys of
// the entry are left as they were; the files are readable by the daemon but
// by nobody else writable.
TEST_F(SettingsPaneTest, AFirstSaveWritesEveryKeyWithItsTypeAndDefault)
{
    const QVariantMap bob{{QStringLiteral("AutoUpdate"), qlonglong(0)}, {QStringLiteral("batteryPercent"), qlonglong(40)}};
    const QVariantMap exclusions{{QStringLiteral("*.tmp"), qlonglong(1)}};
    write(settingsPath(), {{QStringLiteral("bob"), bob},
                           {QStringLiteral("alice"), QVariantMap{{QStringLiteral("Default Exclusion"), exclusions}}}});
    NotificationListener listener;

    pane->loadPrefrences();
    pane->savePreferences();

    const QMap<QString, QString> golden{
        {QStringLiteral("Default Exclusion"), QStringLiteral("QVariantMap:")},
        {QStringLiteral("SleepWakeupModeKey"), QStringLiteral("bool:true")},
        {QStringLiteral("PowerAfterScheduledJob "), QStringLiteral("bool:false")},
        {QStringLiteral("ScheduleBackupFailAlert"), QStringLiteral("bool:true")},
        {QStringLiteral("BackupFailTextFieldValue"), QStringLiteral("int:2")},
        {QStringLiteral("NotifyFaiulreValue"), QStringLiteral("int:5")},
        {QStringLiteral("NotifySpecialFailureState"), QStringLiteral("bool:true")},
        {QStringLiteral("NotifySpecialFailureValue"), QStringLiteral("int:5")},
        {QStringLiteral("AutoUpdate"), QStringLiteral("int:1")},
        {QStringLiteral("ShowHiddenFilesKey "), QStringLiteral("bool:false")},
        {QStringLiteral("UploadMultipleFileChunksKey"), QStringLiteral("bool:true")},
        {QStringLiteral("MonochromeMenuIcon"), QStringLiteral("int:0")},
        {QStringLiteral("launchOnStartup"), QStringLiteral("int:1")},
        {QStringLiteral("batteryButtonStatus"), QStringLiteral("int:0")},
        {QStringLiteral("batteryPercent"), QStringLiteral("int:20")},
        {QStringLiteral("AutomaticSync"), QStringLiteral("bool:false")},
        {QStringLiteral("mNumberOfDays"), QStringLiteral("int:30")},
        {QStringLiteral("mPercentageOfFiles"), QStringLiteral("int:5")},
        {QStringLiteral("mTotalPercentageOfFiles"), QStringLiteral("int:100")},
    };
    const QVariantMap stored = read(settingsPath());
    EXPECT_EQ(typedEntry(stored.value(QStringLiteral("alice")).toMap()), golden);
    EXPECT_EQ(stored.value(QStringLiteral("alice")).toMap().value(QStringLiteral("Default Exclusion")).toMap(), exclusions);
    EXPECT_EQ(stored.value(QStringLiteral("bob")).toMap(), bob);

    const QString protection = keyPath(QStringLiteral("CDPFilePath"));
    EXPECT_EQ(read(protection), (QVariantMap{{QStringLiteral("Enabled"), QStringLiteral("0")},
                                             {QStringLiteral("Username"), QStringLiteral("alice")}}));
    // Every file of the shared folder is the shared group's.
    for (const QString &path : {settingsPath(), applicationFile(ApplicationFile::MultiplePCStateFilePath), protection})
        EXPECT_EQ(mode(path), 0660) << path.toStdString();

    // Nothing changed that the daemon keeps apart: only the two notices.
    EXPECT_EQ(typesOf(sentToDaemon()),
              (QStringList{QStringLiteral("RemoteManage:archivecleanup"), QStringLiteral("RemoteManage:Settings")}));
    const QString reload = HCLocalizedString(QStringLiteral("ReloadPreferences"));
    EXPECT_TRUE(waitForCondition([&] { return !listener.seenNamed(reload).isEmpty(); }));
}

// The failure percentages of older installations stood at the top level of
// the file: the pane takes them, the file loses them at once, and the next
// save keeps them in the account's entry.
TEST_F(SettingsPaneTest, FailurePercentagesMoveFromTheTopLevelIntoTheEntry)
{
    struct Case {
        const char *name;
        QVariantMap file;
        qint64 failure;
        qint64 missing;
        QStringList topLevelAfterLoad;
    };
    const QVariantMap aliceWith3{{QStringLiteral("NotifyFaiulreValue"), qlonglong(3)}};
    const QList<Case> cases{
        {"nothing stored", {}, 5, 5, {}},
        {"failure at the top",
         {{QStringLiteral("NotifyFaiulreValue"), qlonglong(7)}, {QStringLiteral("alice"), QVariantMap()}}, 7, 5,
         {QStringLiteral("alice")}},
        {"missing files at the top",
         {{QStringLiteral("NotifySpecialFailureValue"), qlonglong(9)}, {QStringLiteral("alice"), QVariantMap()}}, 5, 9,
         {QStringLiteral("alice")}},
        {"the entry's own wins",
         {{QStringLiteral("NotifyFaiulreValue"), qlonglong(7)}, {QStringLiteral("alice"), aliceWith3}}, 3, 5,
         {QStringLiteral("NotifyFaiulreValue"), QStringLiteral("alice")}},
    };
    for (const Case &c : cases) {
        QFile::remove(settingsPath());
        if (!c.file.isEmpty())
            write(settingsPath(), c.file);
        pane->loadPrefrences();
        EXPECT_EQ(pane->mNumberOfNotifyFailure(), c.failure) << c.name;
        EXPECT_EQ(pane->mNumberOfNotifySpecialFailure(), c.missing) << c.name;
        EXPECT_TRUE(pane->controls().toolTipForFailure->toolTip().contains(QStringLiteral("more than  %1%").arg(c.failure)))
            << c.name;
        EXPECT_EQ(read(settingsPath()).keys(), c.topLevelAfterLoad) << c.name;
        pane->savePreferences();
        EXPECT_EQ(aliceSettings().value(QStringLiteral("NotifyFaiulreValue")).toLongLong(), c.failure) << c.name;
        EXPECT_EQ(aliceSettings().value(QStringLiteral("NotifySpecialFailureValue")).toLongLong(), c.missing) << c.name;
    }
}

// The protection file: on only for this account with "Enabled" "1"; an odd
// frequency shows as real time, and saving it tells the daemon; turning
// protection off keeps the frequency, turning it on again is a change.
TEST_F(SettingsPaneTest, ProtectionLoadsByAccountAndSavingTellsTheDaemonOfChanges)
{
    const QString path = keyPath(QStringLiteral("CDPFilePath"));
    struct Case {
        const char *name;
        QVariantMap file;
        bool on;
        QString title;
    };
    const QList<Case> cases{
        {"another account's file",
         {{"Enabled", "1"}, {"Frequency", "30"}, {"Username", "bob"}}, false, QStringLiteral("Real time")},
        {"off", {{"Enabled", "0"}, {"Frequency", "30"}, {"Username", "alice"}}, false, QStringLiteral("Real time")},
        {"thirty minutes", {{"Enabled", "1"}, {"Frequency", "30"}, {"Username", "alice"}}, true,
         QStringLiteral("30 Minutes")},
        {"an odd frequency", {{"Enabled", "1"}, {"Frequency", "15"}, {"Username", "alice"}}, true,
         QStringLiteral("Real time")},
    };
    for (const Case &c : cases) {
        write(path, c.file);
        pane->loadPrefrences();
        EXPECT_EQ(pane->controls().cdpCheckboxBtn->isChecked(), c.on) << c.name;
        EXPECT_EQ(pane->controls().cdpFrequencyPopUp->currentText(), c.title) << c.name;
        EXPECT_EQ(pane->controls().cdpFrequencyPopUp->isEnabled(), c.on) << c.name;
    }
    sentToDaemon();

    // "15" loaded as real time: saved as "1", a change the daemon hears of.
    pane->savePreferences();
    EXPECT_EQ(read(path).value(QStringLiteral("Frequency")).toString(), QStringLiteral("1"));
    EXPECT_EQ(typesOf(sentToDaemon()).count(QStringLiteral("CDPTimer")), 1);
    pane->savePreferences();
    EXPECT_EQ(typesOf(sentToDaemon()).count(QStringLiteral("CDPTimer")), 0) << "unchanged";

    pane->controls().cdpCheckboxBtn->setChecked(false);
    pane->savePreferences();
    EXPECT_EQ(typesOf(sentToDaemon()).count(QStringLiteral("CDPTimer")), 1) << "turned off";
    EXPECT_EQ(read(path), (QVariantMap{{QStringLiteral("Enabled"), QStringLiteral("0")},
                                       {QStringLiteral("Frequency"), QStringLiteral("1")},
                                       {QStringLiteral("Username"), QStringLiteral("alice")}}));
    pane->controls().cdpCheckboxBtn->setChecked(true);
    pane->savePreferences();
    const QList<QVariantMap> sent = sentToDaemon();
    EXPECT_EQ(typesOf(sent).count(QStringLiteral("CDPTimer")), 1) << "the state changed";
    for (const QVariantMap &message : sent) {
        if (message.value(QStringLiteral("type")) == QLatin1String("CDPTimer")) {
            EXPECT_EQ(message.value(QStringLiteral("data")).toMap(),
                      (QVariantMap{{QStringLiteral("profileName"), console}, {QStringLiteral("userName"), QStringLiteral("alice")}}));
        }
    }
}

// A settings file or daemon preference file that exists but cannot be read
// may hold other accounts' entries: a load and a save leave it byte for
// byte, and the user hears of it once a run, after the step that met it
// first; the save only traces it.
TEST_F(SettingsPaneTest, UnreadableSharedFilesAreLeftByteForByte)
{
    const QByteArray corrupt("<plist><dict><key>bob</key><dict><key>AutoUpdate");
    writeBytes(settingsPath(), corrupt);
    const QString daemonPreferences = applicationFile(ApplicationFile::DeamonPreferencePath);
    writeBytes(daemonPreferences, corrupt);
    auto *bandwidth = new NetworkViewController;
    bandwidth->setSession(&session);
    pane->setNetworkViewController(bandwidth);

    bandwidth->loadPrefrences();
    pane->loadPrefrences();
    pane->savePreferences();
    bandwidth->savePreferences();

    EXPECT_EQ(bytes(settingsPath()), corrupt);
    EXPECT_EQ(bytes(daemonPreferences), corrupt);
    ASSERT_TRUE(waitForCondition([this] { return !session.clicks.asked.isEmpty(); }));
    QStringList reports;
    for (const QString &message : session.clicks.messages()) {
        if (message.contains(QStringLiteral("cannot be read")))
            reports << message;
    }
    EXPECT_EQ(reports.size(), 1) << "the load's alone: " << reports.join(" | ").toStdString();
    EXPECT_EQ(reports.value(0), QStringLiteral("The settings file %1 cannot be read").arg(settingsPath()));
    EXPECT_FALSE(typesOf(sentToDaemon()).contains(QStringLiteral("bandwidthThrottleChanged")));
    delete bandwidth;
}

// The older start-backup timer turns protection on for a deduplicated
// account: the file loses it at once, the protection file only at a save.
TEST_F(SettingsPaneTest, TheOlderStartBackupTimerTurnsProtectionOn)
{
    HCUtility::setUserTypeWithDedupState(true);
    write(settingsPath(), {{QStringLiteral("alice"), QVariantMap{{QStringLiteral("StartBackupTimer"), true}}}});
    pane->loadPrefrences();
    EXPECT_TRUE(pane->controls().cdpCheckboxBtn->isChecked());
    EXPECT_EQ(aliceSettings().value(QStringLiteral("StartBackupTimer")), QVariant(false));
    EXPECT_FALSE(QFileInfo::exists(keyPath(QStringLiteral("CDPFilePath"))));
}

// The verification schedule: defaults and repairs keep the other accounts'
// entries; a save rewrites the entry only when something changed, the date
// of the save included.
TEST_F(SettingsPaneTest, VerifySelectionDefaultsRepairsAndSaves)
{
    const QString path = VerifySelectionSettings::path();
    const QVariantMap bob{{QStringLiteral("VerifySelection"), QStringLiteral("7")}};
    write(path, {{QStringLiteral("bob"), bob}});
    EXPECT_EQ(VerifySelectionSettings::check(QStringLiteral("alice"), clock), VerifySelectionSettings::Check::Defaulted);
    QVariantMap stored = read(path);
    EXPECT_EQ(stored.value(QStringLiteral("bob")).toMap(), bob);
    EXPECT_EQ(stored.value(QStringLiteral("alice")).toMap(), VerifySelectionSettings::defaults(clock));

    write(path, {{QStringLiteral("bob"), bob}, {QStringLiteral("alice"), QVariantMap{{QStringLiteral("VerifySelection"), QStringLiteral("3")}}}});
    EXPECT_EQ(VerifySelectionSettings::check(QStringLiteral("alice"), clock), VerifySelectionSettings::Check::Completed);
    stored = read(path);
    EXPECT_EQ(stored.value(QStringLiteral("bob")).toMap(), bob);
    const QVariantMap completed = stored.value(QStringLiteral("alice")).toMap();
    EXPECT_EQ(completed.value(QStringLiteral("VerifySelection")).toString(), QStringLiteral("3"));
    EXPECT_EQ(completed.value(QStringLiteral("EnumerationFrequency")).toString(), QStringLiteral("Days"));
    EXPECT_EQ(VerifySelectionSettings::check(QStringLiteral("alice"), clock), VerifySelectionSettings::Check::Unchanged);

    const QTime at(22, 15, 0);
    EXPECT_TRUE(VerifySelectionSettings::saveIfChanged(QStringLiteral("alice"), QStringLiteral("3"), at, clock));
    const QByteArray saved = bytes(path);
    EXPECT_FALSE(VerifySelectionSettings::saveIfChanged(QStringLiteral("alice"), QStringLiteral("3"), at, clock.addSecs(60)))
        << "the same day, nothing changed";
    EXPECT_EQ(bytes(path), saved);
    EXPECT_TRUE(VerifySelectionSettings::saveIfChanged(QStringLiteral("alice"), QStringLiteral("3"), at, clock.addDays(1)))
        << "a later day";
    EXPECT_EQ(read(path).value(QStringLiteral("alice")).toMap().value(QStringLiteral("EnumerationTime")).toDateTime(),
              QDateTime(clock.date().addDays(1), at));
    EXPECT_TRUE(VerifySelectionSettings::saveIfChanged(QStringLiteral("alice"), QStringLiteral("4"), at, clock.addDays(1)))
        << "the day count";
    EXPECT_EQ(read(path).value(QStringLiteral("bob")).toMap(), bob);
}
