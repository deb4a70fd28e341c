#include "SettingsPaneTestSupport.h"
#include "WindowFit.h"

#include "session/AccountFiles.h"
#include "settings/AdvanceViewController.h"

#include <QCheckBox>
#include <QLabel>
#include <QTableView>

namespace {

class AdvancedSettingsTest : public SettingsPaneTest {
protected:
    void SetUp() override
    {
        SettingsPaneTest::SetUp();
        advanced = new AdvanceViewController;
        advanced->setSession(&session);
        advanced->initialize();
    }
    void TearDown() override
    {
        delete advanced;
        SettingsPaneTest::TearDown();
    }
    QString timeMachineFolder(const QString &volume)
    {
        const QString folder = env.mountRoot() + QLatin1Char('/') + volume + QStringLiteral("/Backups.backupdb");
        QDir().mkpath(folder);
        return folder;
    }
    QStringList rowTitles() const
    {
        QStringList titles;
        for (int row = 0; row < advanced->mTimeMachineVolumes().size(); ++row)
            titles << advanced->rowTitle(row);
        return titles;
    }

    AdvanceViewController *advanced = nullptr;
};

} // namespace

// The table lists the Time Machine folders of the mounted volumes, checked
// as the account's list has them; a saved folder whose volume is gone
// leaves the set and the next save drops it from the file.
TEST_F(AdvancedSettingsTest, RowsFollowTheMountedVolumesAndTheSavedList)
{
    const QString alpha = timeMachineFolder(QStringLiteral("Alpha"));
    const QString beta = timeMachineFolder(QStringLiteral("Beta"));
    const QString gone = env.mountRoot() + QStringLiteral("/Gone/Backups.backupdb");
    ASSERT_TRUE(session.files().writeTimeMachineList(QStringLiteral("alice"), {beta, gone}));
    int dirtied = 0;
    QObject::connect(advanced, &AdvanceViewController::dirtied, [&dirtied] { ++dirtied; });

    advanced->loadTimeMachineBackupSet();
    ASSERT_EQ(advanced->mTimeMachineVolumes().size(), 2);
    EXPECT_EQ(advanced->mTimeMachineVolumes().at(0).Path(), alpha);
    EXPECT_FALSE(advanced->mTimeMachineVolumes().at(0).checkState());
    EXPECT_TRUE(advanced->mTimeMachineVolumes().at(1).checkState());
    EXPECT_EQ(rowTitles(), (QStringList{QStringLiteral("Time Machine backup"), QStringLiteral("Time Machine backup - Beta")}));
    EXPECT_EQ(advanced->timeMachineBackupSet(), QStringList{beta});
    EXPECT_TRUE(advanced->mDefaultLabel()->isHidden());

    advanced->toggleCheckBoxSate(0);
    EXPECT_EQ(dirtied, 1);
    advanced->saveTimeMachineBackupSet();
    EXPECT_EQ(session.files().readTimeMachineList(QStringLiteral("alice")), (QStringList{alpha, beta}));
}

// Without Time Machine folders the table is empty and says why.
TEST_F(AdvancedSettingsTest, AnEmptyTableSaysWhy)
{
    struct Case {
        const char *plan;
        QString label;
    };
    for (const Case &c : {Case{"", QStringLiteral("There are no Time Machine drives")},
                          Case{"Unlimited", QStringLiteral("Time Machine Backup is not allowed")}}) {
        User::sharedUser()->setMAccountPlanType(QString::fromLatin1(c.plan));
        advanced->loadTimeMachineBackupSet();
        EXPECT_TRUE(advanced->mTimeMachineVolumes().isEmpty()) << c.plan;
        EXPECT_FALSE(advanced->mDefaultLabel()->isHidden()) << c.plan;
        EXPECT_EQ(advanced->mDefaultLabel()->text(), c.label) << c.plan;
    }
}

// This system makes no Time Machine backups: whether a volume carries such a
// folder or none does, the pane shows the cleanup switch alone, with no
// table, no empty-state words and no note.
TEST_F(AdvancedSettingsTest, ThisSystemShowsNoTimeMachineTable)
{
    QWidget *pane = advanced->view();
    pane->resize(520, 260);
    pane->show();
    for (const bool planted : {false, true}) {
        SCOPED_TRACE(planted ? "a volume with a Time Machine folder" : "no Time Machine folder");
        if (planted)
            timeMachineFolder(QStringLiteral("Archive"));
        advanced->loadPrefrences();
        EXPECT_EQ(advanced->mTimeMachineVolumes().size(), planted ? 1 : 0);
        EXPECT_FALSE(advanced->mTableView()->isVisibleTo(pane));
        QStringList shown;
        for (const QWidget *widget : pane->findChildren<QWidget *>()) {
            if (widget->isVisibleTo(pane) && !widget->size().isEmpty() && !widget->inherits("QScrollBar"))
                shown << QString::fromLatin1(widget->metaObject()->className());
        }
        EXPECT_EQ(shown.join(QStringLiteral(", ")).toStdString(), "QCheckBox");
        EXPECT_EQ(WindowFit::apartAndWhole(pane).join(QLatin1Char('\n')).toStdString(), "");
    }
}

// The cleanup values of a storage account: a stored 0 is the default; the
// load keeps the settings file as it was, other keys included.
TEST_F(AdvancedSettingsTest, StoredZerosLoadAsTheDefaults)
{
    const QVariantMap alice{{QStringLiteral("AutomaticSync"), true},
                            {QStringLiteral("mNumberOfDays"), qlonglong(0)},
                            {QStringLiteral("mPercentageOfFiles"), qlonglong(0)},
                            {QStringLiteral("Default Exclusion"), QVariantMap{{QStringLiteral("*.tmp"), qlonglong(1)}}}};
    write(settingsPath(), {{QStringLiteral("alice"), alice}});
    advanced->loadPrefrences();
    EXPECT_TRUE(advanced->automaticSyncButtonForZarn()->isChecked());
    EXPECT_EQ(advanced->mNumberOfDays(), 30);
    EXPECT_EQ(advanced->mPercentageOfFiles(), 5);
    EXPECT_EQ(aliceSettings(), alice);
}
