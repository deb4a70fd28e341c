#include "SettingsPaneTestSupport.h"

#include "foundation/config/DeduplicationSettings.h"

#include <QCheckBox>

namespace {

// A deduplicated account whose last sign-in offered the optimize-CPU
// option, with its deduplication file as the sign-in writes it.
class DeduplicationSaveTest : public SettingsPaneTest {
protected:
    void SetUp() override
    {
        SettingsPaneTest::SetUp();
        HCUtility::setUserTypeWithDedupState(true);
        write(SessionValues::keyPath(QStringLiteral("LastUserLoginDetailsFilePath")),
              {{QStringLiteral("dedup_enabled"), true}});
        write(DeduplicationSettings::path(QStringLiteral("alice")),
              {{QStringLiteral("OptimizeCpu"), false}, {QStringLiteral("deduplicationEnabled"), true}});
        pane->loadPrefrences();
        sentToDaemon();
    }
    QList<QVariantMap> deduplicationMessages() { return sentDataOfType(QStringLiteral("DeduplicationState")); }
};

} // namespace

// A change of the optimize-CPU option while an ordinary backup runs is
// asked about: "No" writes nothing and marks the pane for a reload; "Yes"
// writes the file and tells the daemon to cancel the backup.
TEST_F(DeduplicationSaveTest, AChangeWhileABackupRunsIsAskedAbout)
{
    writeDevice();
    session.state().setAnyBackupRunningQuery([] { return true; });
    pane->controls().optimizeCPU->setChecked(true);
    const QString file = DeduplicationSettings::path(QStringLiteral("alice"));
    const QByteArray before = bytes(file);
    const QByteArray settingsBefore = bytes(settingsPath());

    session.clicks.script = {QStringLiteral("No")};
    pane->savePreferences();
    EXPECT_EQ(bytes(file), before);
    EXPECT_EQ(bytes(settingsPath()), settingsBefore) << "nothing else is saved";
    EXPECT_TRUE(pane->shouldReloadSettingsUI());
    EXPECT_TRUE(deduplicationMessages().isEmpty());

    session.clicks.script = {QStringLiteral("Yes")};
    pane->savePreferences();
    EXPECT_EQ(read(file), (QVariantMap{{QStringLiteral("OptimizeCpu"), true}, {QStringLiteral("deduplicationEnabled"), false}}));
    const QList<QVariantMap> sent = deduplicationMessages();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first(), (QVariantMap{{QStringLiteral("Profile"), console},
                                          {QStringLiteral("UserName"), QStringLiteral("alice")},
                                          {QStringLiteral("Deduplication"), false},
                                          {QStringLiteral("DeviceId"), QStringLiteral("abcdDEVICE01wxyz")},
                                          {QStringLiteral("CPUOptimizeBackupCancel"), true}}));
    EXPECT_FALSE(pane->shouldStopBackupForCPUOptimize()) << "carried by that message";
}

// With no ordinary backup running the change is announced and sent; the
// running protection of the account asks the daemon to cancel it; without
// a device record nothing is sent.
TEST_F(DeduplicationSaveTest, AChangeWithoutABackupIsAnnouncedAndSent)
{
    struct Case {
        const char *name;
        bool device;
        bool protectionRuns;
        int messages;
        bool cancel;
    };
    const QList<Case> cases{
        {"idle", true, false, 1, false},
        {"protection runs", true, true, 1, true},
        {"no device record", false, false, 0, false},
    };
    bool optimize = false;
    for (const Case &c : cases) {
        QFile::remove(applicationFile(ApplicationFile::DeviceInfoPath));
        if (c.device)
            writeDevice();
        session.state().setCDPOfNonDedupQuery([&c] { return c.protectionRuns; });
        optimize = !optimize;
        pane->controls().optimizeCPU->setChecked(optimize);
        const qsizetype asked = session.clicks.asked.size();
        pane->savePreferences();
        EXPECT_EQ(session.clicks.asked.size(), asked + 1) << c.name;
        EXPECT_TRUE(session.clicks.asked.last().message.contains(QStringLiteral("will be scanned"))) << c.name;
        EXPECT_EQ(read(DeduplicationSettings::path(QStringLiteral("alice"))).value(QStringLiteral("OptimizeCpu")).toBool(),
                  optimize)
            << c.name;
        const QList<QVariantMap> sent = deduplicationMessages();
        ASSERT_EQ(sent.size(), c.messages) << c.name;
        if (c.messages) {
            EXPECT_EQ(sent.first().value(QStringLiteral("Deduplication")).toBool(), !optimize) << c.name;
            EXPECT_EQ(sent.first().contains(QStringLiteral("CPUOptimizeBackupCancel")), c.cancel) << c.name;
        }
        pane->setShouldStopBackupForCPUOptimize(false);
    }
}

// A save of an unchanged option sends nothing; the order of the save's
// notices stays as the daemon expects them.
TEST_F(DeduplicationSaveTest, AnUnchangedOptionSendsNothing)
{
    writeDevice();
    pane->savePreferences();
    EXPECT_EQ(typesOf(sentToDaemon()),
              (QStringList{QStringLiteral("RemoteManage:archivecleanup"), QStringLiteral("RemoteManage:Settings")}));
    EXPECT_TRUE(session.clicks.asked.isEmpty());
}
