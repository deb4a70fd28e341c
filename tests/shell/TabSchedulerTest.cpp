/*
 * Checks two parts of the tab shell's scheduling: the lookup of a stored schedule item by time and
 * account, and the status line whose click offers to enable the jobs. The first test writes
 * schedule items to the scheduler's settings archive and reads them back through the static
 * lookup, so the archive key and the time text must agree with what the lookup expects. The second
 * drives the fixture's tab view and scheduler by clicks, and each step starts from the open or
 * closed state the previous one left.
 */
#include "TabListFixture.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "platform/ArchivedObject.h"
#include "platform/KeyedArchive.h"
#include "settings/OrvaneScheduleItem.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Fills only the three fields the lookup test varies and returns the archived form, because the
// list is stored as archived objects and not as OrvaneScheduleItem.
platform::ArchivedObject scheduleItem(const QString &owner, const QDateTime &time, int backupType)
{
    OrvaneScheduleItem item;
    item.username = owner;
    item.scheduleTime = time;
    item.backupType = backupType;
    return item.toArchived();
}


} // namespace

TEST_F(TabListTest, ScheduleItemLookupMatchesTheAccountForThisUser)
{
    const QString console = HCUtility::currentConsoleUserName();
    // The line shows the job's time; the lookup compares the job's own text of it.
    const QDateTime at(QDate(2026, 6, 1), QTime(22, 0));
    const QString time = QStringLiteral("06/01/2026 10:00 PM");
    // The "someone-else" item stands first with type 1, so an answer of 2 for "alice" means it was
    // passed over. The second item belongs to this console user but is a day later.
    QVariantList items{QVariant::fromValue(scheduleItem(QStringLiteral("alice: someone-else"), at, 1)),
                       QVariant::fromValue(scheduleItem(QStringLiteral("alice: ") + console, at.addDays(1), 1)),
                       QVariant::fromValue(scheduleItem(QStringLiteral("alice"), at, 2)),
                       QVariant::fromValue(scheduleItem(QStringLiteral("alice: ") + console, at, 1))};
    const QString archive = HCLocalizedString(QStringLiteral("SchedulerSettingsFile"));
    QDir().mkpath(QFileInfo(archive).absolutePath());
    ASSERT_TRUE(platform::KeyedArchive::archiveToFile(archive, items, QStringLiteral("Schedules")));

    struct Case {
        const char *name;
        QString account;
        std::optional<int> type;
    };
    const Case cases[] = {
        {"bare account name: the bare item comes first", QStringLiteral("alice"), 2},
        {"full name of another user", QStringLiteral("alice: someone-else"), 1},
        {"full name without an item at that time", QStringLiteral("alice: nobody"), std::nullopt},
        {"another account", QStringLiteral("bob"), std::nullopt},
    };
    for (const Case &c : cases) {
        const auto item = OVTabViewController::GetScheduleItemForDateAndTime(time, c.account);
        // Both sides are compared with ASSERT first, so c.type is dereferenced below only when the
        // case expects an item.
        ASSERT_EQ(item.has_value(), c.type.has_value()) << c.name;
        if (item) {
            EXPECT_EQ(item->fields.value(QStringLiteral("backupType")).toInt(), *c.type) << c.name;
        }
    }
    QFile::remove(archive);
    // The same query gave type 2 a moment ago; with the archive gone it yields no item.
    EXPECT_FALSE(OVTabViewController::GetScheduleItemForDateAndTime(time, QStringLiteral("alice")));
}

TEST_F(TabListTest, DisabledLineOpensAndClosesTheOfferWhichEnablesTheJobs)
{
    install(Account::Storage);
    scheduler->mBackupTypePopUpButton()->setCurrentIndex(1);
    QWidget *window = tabs()->view();
    window->resize(800, 600);
    window->show();
    tabs()->setNextScheduleString(QStringLiteral("Backup status : Disabled"));
    QPushButton *line = tabs()->mSchedulerScreenShowButton();

    line->click();
    EXPECT_TRUE(tabs()->isEnableScheduledJobsButtonVisible());
    EXPECT_EQ(tabs()->selectedRow(), 2);
    EXPECT_EQ(scheduler->backupTypeTag(), 0) << "no item: online backup";
    line->click();
    EXPECT_FALSE(tabs()->isEnableScheduledJobsButtonVisible());

    // Without a sender (the program) no offer.
    tabs()->showSchedulerScreen(nullptr);
    EXPECT_FALSE(tabs()->isEnableScheduledJobsButtonVisible());

    // The offer's button writes "1" for the monitor and closes the offer.
    line->click();
    // Searched by object name from the top-level window, so the button is found wherever below it
    // the offer is placed.
    auto *enable = window->window()->findChild<QPushButton *>(QStringLiteral("showEnableAllScheduledJobsButton"));
    ASSERT_NE(enable, nullptr);
    enable->click();
    EXPECT_FALSE(tabs()->isEnableScheduledJobsButtonVisible());
    QFile status(HCLocalizedString(QStringLiteral("SchedulerStatusFilePath")));
    ASSERT_TRUE(status.open(QIODevice::ReadOnly));
    EXPECT_EQ(status.readAll(), QByteArray("1"));
    // The monitor and every user's client share it through the group.
    EXPECT_EQ(status.permissions() & (QFile::ReadOther | QFile::WriteOther), QFile::Permissions());
    EXPECT_TRUE(status.permissions() & QFile::WriteGroup) << "the monitor writes it";

    // Picking another row closes an open offer.
    line->click();
    pick(0);
    EXPECT_FALSE(tabs()->isEnableScheduledJobsButtonVisible());
}
