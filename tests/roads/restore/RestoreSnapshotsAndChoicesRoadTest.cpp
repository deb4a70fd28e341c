// The restore tab's controls that choose what is shown: View Snapshots and
// Change Date, the source pop-up "Restore from:", the standard trash's
// Show Versions and the search's Check all. Each judged where it lands: the
// utility's listing, the restore set written, the screen.

#include "RestoreRoad.h"

#include "PlistReadBack.h"

#include "foundation/config/ApplicationFile.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <functional>

class RestoreChoicesRoad : public RestoreRoad {
protected:
    void waitFor(const std::function<bool()> &condition, const QString &failure)
    {
        check(waitForCondition(condition), failure + QStringLiteral("; shown:\n") + ScreenReader::describeShown());
    }
    int runsOf(const QStringList &when) const { return int(utilityRuns(when).size()); }
    bool lists(const QString &view, const QString &name)
    {
        return !ScreenReader::findAll(name, QAccessible::NoRole, ScreenReader::readAfresh(find(view))).isEmpty();
    }
    // The instants the snapshot listings asked for, in order.
    QList<QDateTime> snapshotInstants() const
    {
        QList<QDateTime> instants;
        for (const ZarnStandIn::Received &run : utilityRuns({QStringLiteral("--snap-shot2")})) {
            for (const QString &argument : run.effectiveArguments()) {
                // Microseconds since 1970.
                if (argument.startsWith(QLatin1String("--snapshot-edate=")))
                    instants << QDateTime::fromMSecsSinceEpoch(argument.section(QLatin1Char('='), 1).toLongLong() / 1000,
                                                               QTimeZone::systemTimeZone());
            }
        }
        return instants;
    }
    // The calendar window's OK, pressed once it shows, a month taken off
    // the picker's instant first when asked, as a keyboard user types it.
    void confirmCalendarWhenShown(bool monthBack = false)
    {
        whenShown(QStringLiteral("OK"), [this, monthBack] {
            if (monthBack) {
                QAccessibleInterface *picker = nullptr;
                for (QAccessibleInterface *control : ScreenReader::shownControls(ScreenReader::windows().value(0)))
                    if (control->role() == QAccessible::SpinBox && control->editableTextInterface())
                        picker = control;
                check(picker != nullptr && picker->actionInterface(), QStringLiteral("the calendar window shows no date picker"));
                picker->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
                const QString format = QStringLiteral("MM/dd/yyyy hh:mm:ss AP");
                const QDateTime shown = QLocale().toDateTime(picker->text(QAccessible::Value), format);
                check(shown.isValid(), QStringLiteral("the picker shows no instant: ") + picker->text(QAccessible::Value));
                enterText(QLocale().toString(shown.addMonths(-1), format));
            }
            // Return in the picker may have pressed the window's OK already.
            if (isShown(QStringLiteral("OK")))
                press(QStringLiteral("OK"));
        });
    }
};

// View Snapshots opens the calendar at the first press, even when the
// account's device list was read before this computer's device was made;
// OK lists the account as it stood then.
TEST_F(RestoreChoicesRoad, ViewSnapshotsOpensTheCalendarAtTheFirstPress)
{
    openRestoreOnDevices();
    waitFor([this] { return !find(QStringLiteral("View Snapshots"))->state().disabled; },
            QStringLiteral("View Snapshots stays disabled"));
    check(runsOf({QStringLiteral("--snap-shot2")}) == 0, QStringLiteral("a snapshot was listed before one was asked for"));
    const QDateTime pressed = QDateTime::currentDateTime();
    confirmCalendarWhenShown();
    press(QStringLiteral("View Snapshots"));
    waitFor([this] { return runsOf({QStringLiteral("--snap-shot2")}) > 0; },
            QStringLiteral("one press of View Snapshots listed no snapshot"));
    const QList<QDateTime> instants = snapshotInstants();
    ASSERT_EQ(instants.size(), 1);
    EXPECT_LE(qAbs(instants.first().secsTo(pressed)), 60);
    find(QStringLiteral("Change Date"));
}

// Change Date: the calendar again, a month back, OK: the account is listed
// as it stood a month earlier.
TEST_F(RestoreChoicesRoad, ChangeDateListsTheAccountAtTheNewInstant)
{
    openRestoreOnDevices();
    confirmCalendarWhenShown();
    waitFor([this] { return !find(QStringLiteral("View Snapshots"))->state().disabled; },
            QStringLiteral("View Snapshots stays disabled"));
    press(QStringLiteral("View Snapshots"));
    // The first press may wait for the device check; the calendar shows.
    waitFor([this] { return runsOf({QStringLiteral("--snap-shot2")}) == 1; }, QStringLiteral("no snapshot was listed"));
    // Change Date waits for the snapshot's listing to end.
    waitFor([this] { return !find(QStringLiteral("Change Date"))->state().disabled; },
            QStringLiteral("Change Date stays disabled"));
    confirmCalendarWhenShown(true);
    press(QStringLiteral("Change Date"));
    waitFor([this] { return runsOf({QStringLiteral("--snap-shot2")}) == 2; },
            QStringLiteral("Change Date listed no snapshot"));
    const QList<QDateTime> instants = snapshotInstants();
    ASSERT_EQ(instants.size(), 2);
    EXPECT_EQ(instants.at(1).date(), instants.at(0).date().addMonths(-1));
}

// The standard trash's Show Versions, chosen from a row's menu as a screen
// reader chooses it: the utility lists that file's versions in the trash,
// and they show.
TEST_F(RestoreChoicesRoad, ShowVersionsOfTheStandardTrashListsTheFilesVersions)
{
    account().kind = AccountKind::Storage;
    openRestore();
    press(QStringLiteral("View Trash"));
    waitFor([this] { return lists(QStringLiteral("Trash items"), QStringLiteral("/old.txt")); },
            QStringLiteral("the trash lists nothing"));
    check(runsOf({QStringLiteral("--version-info"), QStringLiteral("/old.txt")}) == 0,
          QStringLiteral("versions were listed before they were asked for"));
    openContextMenu(QStringLiteral("Trash items"), {QStringLiteral("/old.txt")});
    pressMenuItem(QStringLiteral("Show Versions"));
    waitFor([this] { return runsOf({QStringLiteral("--version-info"), QStringLiteral("/old.txt")}) == 1; },
            QStringLiteral("Show Versions did not ask the utility for the versions"));
    selectRow(QStringLiteral("Versions"), QStringLiteral("2"));
    selectRow(QStringLiteral("Versions"), QStringLiteral("1"));
}

// The search's Check all ticks every result: Restore Now restores them all.
TEST_F(RestoreChoicesRoad, CheckAllOfTheSearchRestoresEveryResult)
{
    openRestore();
    openContextMenu(kTree, {"Docs"});
    pressMenuItem(QStringLiteral("Search"));
    waitFor([this] { return lists(QStringLiteral("Search results"), QStringLiteral("/Docs/report.pdf")); },
            QStringLiteral("the search found nothing"));
    const QString restoreSet = applicationFile(ApplicationFile::RestoresetPath);
    check(PlistReadBack::dictionary(restoreSet).isEmpty(), QStringLiteral("results were ticked before Check all"));
    toggle(QStringLiteral("Check all"));
    const QVariantMap request = pressRestoreNow();
    EXPECT_EQ(request.value("operationType").toInt(), 2);
    const QVariantMap ticked = PlistReadBack::dictionary(restoreSet);
    EXPECT_EQ(ticked.keys(), (QStringList{"/Docs/c.txt", "/Docs/report.pdf"}));
}
