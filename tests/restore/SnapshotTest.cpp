#include "RestoreRequestsFixture.h"

#include "account/DeviceFiles.h"
#include "account/OVDeviceController.h"
#include "foundation/system/HCUtilityMachine.h"
#include "storage/utility/DeviceIdentifier.h"

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QDialog>

// Snapshot mode of a deduplicated account, with a clock the test sets.
class Snapshots : public RestoreRequests {
protected:
    void SetUp() override
    {
        RestoreRequests::SetUp();
        signIn(TestAccount::Dedup, true);
        // The lambda reads the member when it is called, so a test that assigns clock later moves
        // the view's time without another setClock.
        view.setClock([this] { return clock; });
        view.setMRestoreDeviceId(QStringLiteral("{DEV1}"));
        view.mRestoreButton();
        // This computer is an adopted device of the account.
        const QVariantMap device{{"device_id", DeviceIdentifier::wrap("d1")}, {"server_root", "root-d1"}};
        // The user file takes the id in wrapped form, while the controller's list below holds the
        // plain "d1".
        DeviceFiles().writeDeviceInfoToUserFile(device);
        // The uid comes from the computer running the test, so the entry matches it on whatever
        // host that is.
        view.deviceController()->mDeviceDetailsForPCAdoption = {
            QVariantMap{{"device_id", "d1"}, {"uid", HCUtility::machineID()}}};
    }
    // Returns void because ASSERT_TRUE leaves its function with a plain return.
    void writeSnapshotSet()
    {
        for (int number : {ApplicationFile::RestoresetPathSnapShot, ApplicationFile::RestoreSetSizePathSnapShot})
            ASSERT_TRUE(platform::PropertyList::write(appFile(number), QVariantMap{{"Docs", false}}));
    }
    bool snapshotSetExists() const
    {
        // One file left over is enough for true, so a false answer proves that both are gone.
        return QFileInfo::exists(appFile(ApplicationFile::RestoresetPathSnapShot))
               || QFileInfo::exists(appFile(ApplicationFile::RestoreSetSizePathSnapShot));
    }
    // OK untouched, then the listing it starts.
    void enterSnapshot(Emissions &ended)
    {
        // Counted before the action, so the helper also works when listings have ended earlier:
        // from 0 it waits for 1, from 3 for 4.
        const int before = ended.count();
        view.snapShotForDedupAction();
        ASSERT_TRUE(view.calendarWindow()->isVisible());
        view.calendarOkButtonAction();
        ASSERT_TRUE(waitForListings(ended, before + 1));
    }

    // The odd parts of the time have a use: 14 tells the 24-hour form from the 12-hour one, and
    // the 730 ms are missing from the end date but still present in the picker.
    QDateTime clock{QDate(2024, 12, 1), QTime(14, 5, 9, 730)};
};

// Both halves share one test because leaving needs the state that entering made. The snapshot set
// is written before each half, so each is seen to delete it, and the online set is the control
// that has to survive.
TEST_F(Snapshots, OkUntouchedEntersAtTheMomentOfTheButtonAndBackLeaves)
{
    zarn.script({ZarnStandIn::Run::printing({utilityRows({"a.txt"})})});
    ASSERT_TRUE(platform::PropertyList::write(appFile(ApplicationFile::RestoresetPath), QVariantMap{{"online", true}}));
    writeSnapshotSet();
    Emissions ended(&view, &RemoteViewController::listingEnded);
    enterSnapshot(ended);
    EXPECT_TRUE(view.isSnapShotForDedup());
    EXPECT_FALSE(view.calendarWindow()->isVisible());
    EXPECT_EQ(view.endDate(), "12-01-2024 14:05:09");
    // The same instant as the end date in another form: 14:05:09 there is 02:05:09 PM here.
    EXPECT_EQ(view.snapshotBackupLabel()->text(), "List of files backed up on or before 12-01-2024 02:05:09 PM");
    EXPECT_FALSE(view.snapshotBackupLabel()->isHidden());
    EXPECT_FALSE(view.backButton()->isHidden());
    EXPECT_FALSE(view.changeDateBtn()->isHidden());
    EXPECT_TRUE(view.snapShotForDedup()->isHidden());
    EXPECT_TRUE(view.mRefreshButton()->isHidden());
    EXPECT_EQ(view.outlineMenu(), RemoteViewController::OutlineMenu::Snapshot);
    EXPECT_FALSE(snapshotSetExists()) << "a snapshot starts with an empty set of its own";
    EXPECT_TRUE(QFileInfo::exists(appFile(ApplicationFile::RestoresetPath))) << "the online set stays";
    // The listing asks for that instant.
    ASSERT_FALSE(zarn.received().isEmpty());
    const QStringList arguments = zarn.received().last().effectiveArguments();
    EXPECT_TRUE(arguments.contains("--snap-shot2"));
    // The arguments are joined so that the number is found even inside a longer argument. It is
    // computed from the end date's text instead of being written out.
    EXPECT_TRUE(arguments.join(' ').contains(HCUtility::convertDateFormatToUnix("12-01-2024 14:05:09")))
        << arguments.join(' ').toStdString();

    writeSnapshotSet();
    // The snapshot listing of the first half carries "--snap-shot2" and would fail the loop at the
    // end.
    zarn.clearReceived();
    view.backButtonAction(QStringLiteral("backToRestore"));
    // The count runs over the whole test: one listing from entering, one from leaving.
    ASSERT_TRUE(waitForListings(ended, 2));
    EXPECT_FALSE(view.isSnapShotForDedup());
    EXPECT_TRUE(view.endDate().isEmpty());
    EXPECT_FALSE(snapshotSetExists());
    EXPECT_TRUE(view.backButton()->isHidden());
    EXPECT_TRUE(view.snapshotBackupLabel()->isHidden());
    EXPECT_FALSE(view.snapShotForDedup()->isHidden());
    EXPECT_EQ(view.outlineMenu(), RemoteViewController::OutlineMenu::Zarn);
    // The current backup again: no snapshot listing.
    for (const ZarnStandIn::Received &run : zarn.received())
        EXPECT_FALSE(run.effectiveArguments().contains("--snap-shot2"));
}

// Closing the calendar window changes nothing; a sign-out leaves the mode
// without listing.
TEST_F(Snapshots, CloseKeepsTheStateAndSignOutLeavesWithoutListing)
{
    view.snapShotForDedupAction();
    // Closed before any OK, so no mode exists yet and the end date is still empty. The reject
    // after changeDateAction below has to keep a mode already entered.
    view.calendarWindow()->reject();
    EXPECT_FALSE(view.isSnapShotForDedup());
    EXPECT_TRUE(view.endDate().isEmpty());
    EXPECT_FALSE(view.calendarWindow()->isVisible());

    Emissions ended(&view, &RemoteViewController::listingEnded);
    zarn.script({ZarnStandIn::Run::printing({utilityRows({"a.txt"})})});
    enterSnapshot(ended);
    // Change Date keeps the mode while the window is open, and closing it too.
    clock = clock.addDays(1);
    // The clock now stands at 2 December, yet the maximum is still 1 December: opening the window
    // this way does not renew it.
    view.changeDateAction();
    EXPECT_EQ(view.dateCalendar()->maximumDateTime().date(), QDate(2024, 12, 1)) << "the maximum of the first opening";
    view.calendarWindow()->reject();
    EXPECT_TRUE(view.isSnapShotForDedup());
    EXPECT_EQ(view.endDate(), "12-01-2024 14:05:09");

    writeSnapshotSet();
    zarn.clearReceived();
    const int listed = ended.count();
    view.backButtonAction(QString());
    EXPECT_FALSE(view.isSnapShotForDedup());
    EXPECT_FALSE(snapshotSetExists());
    // Gives a queued listing the chance to run; without it the two checks below could pass merely
    // because nothing had happened yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(ended.count(), listed);
    EXPECT_TRUE(zarn.received().isEmpty());
}

// A day picked in the popup moves the text picker, keeping its time; no
// future instant can be chosen.
TEST_F(Snapshots, PickersStayInStep)
{
    view.snapShotForDedupAction();
    view.expandeCalendar();
    view.dayCalender()->setCurrentPage(2024, 11);
    // The proposal carries the picker's present time, so 1 December 14:05:09.730 becomes 20
    // November 14:05:09.730.
    view.dateProposed(true, QDateTime(QDate(2024, 11, 20), view.dateCalendar()->time()));
    EXPECT_EQ(view.dateCalendar()->dateTime(), QDateTime(QDate(2024, 11, 20), QTime(14, 5, 9, 730)));
    // The other direction: a change in the text picker moves the calendar's selected day.
    view.dateCalendar()->setDateTime(QDateTime(QDate(2024, 11, 3), QTime(8, 0)));
    EXPECT_EQ(view.dayCalender()->selectedDate(), QDate(2024, 11, 3));
    // A month past the clock. The check asks that the picker is not later than the clock and
    // leaves open which value it holds.
    view.dateCalendar()->setDateTime(QDateTime(QDate(2025, 1, 1), QTime(8, 0)));
    EXPECT_LE(view.dateCalendar()->dateTime(), clock);
    EXPECT_FALSE(view.isUpdateCalender());
    // The calendar's first day is no later than itself: refused.
    const QDateTime before = view.dateCalendar()->dateTime();
    view.dateProposed(true, QDateTime(view.dayCalender()->minimumDate(), QTime(9, 0)));
    EXPECT_EQ(view.dateCalendar()->dateTime(), before);
    view.calendarWindow()->reject();
}

// A restore abandoned at the trusted-device step is undone by its origin;
// snapshot mode stays as the user left it.
TEST_F(Snapshots, AbandonedRestoreKeepsSnapshotMode)
{
    Emissions ended(&view, &RemoteViewController::listingEnded);
    zarn.script({ZarnStandIn::Run::printing({utilityRows({"a.txt"})})});
    enterSnapshot(ended);
    struct Case {
        // A pointer to the setter lets one loop body raise a different origin flag in each case;
        // heard is the single event expected from it.
        void (RemoteViewController::*origin)(bool);
        const char *heard;
    };
    const Case cases[] = {{&RemoteViewController::setIsSearchRestore, "search.cancel"},
                          {&RemoteViewController::setIsTrashSearchRestore, "trash.cancel"},
                          {&RemoteViewController::setIsTrashTreeViewRestoreRunning, "dedupTrash.reset"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.heard);
        // The list is shared by the cases, and each expects exactly one entry.
        ends.clear();
        (view.*c.origin)(true);
        // Builds the state of a running restore by hand, flags up and button disabled, so that
        // resetRestoreControls has to undo it. The mode was entered once before the loop, so a
        // case that lost it would fail.
        view.setIsSnapShotRestoreRunning(true);
        view.setIsRestoreRunning(true);
        view.mRestoreButton()->setEnabled(false);
        view.resetRestoreControls();
        EXPECT_EQ(ends, QStringList{c.heard});
        EXPECT_TRUE(view.isSnapShotForDedup());
        EXPECT_FALSE(view.isSnapShotRestoreRunning());
        EXPECT_FALSE(view.isRestoreRunning());
        EXPECT_TRUE(view.mRestoreButton()->isEnabled());
    }
}

// The calendar window, rendered offscreen (scripts/screenshot-restore).
TEST_F(Snapshots, CalendarWindowRendersOffscreen)
{
    view.snapShotForDedupAction();
    view.expandeCalendar();
    QDialog *window = view.calendarWindow();
    window->resize(360, 140);
    // grab() paints the widget into a pixmap. The null checks show that there is a picture, not
    // what is in it.
    const QImage picture = window->grab().toImage();
    const QImage days = view.dayCalender()->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    ASSERT_FALSE(days.isNull());
    EXPECT_TRUE(keepScreenshot(picture, QStringLiteral("snapshot-calendar.png")));
    EXPECT_TRUE(keepScreenshot(days, QStringLiteral("snapshot-calendar-days.png")));
    window->reject();
}
