// The local pane's controls not reached elsewhere, one row each: its
// accessible name, what the user does, and what must follow outside the
// application (a daemon request, a search on the network, a file written,
// the screen). Each row starts the application afresh.

#include "LocalBackupRoad.h"
#include "PlistReadBack.h"

#include "SsdpDeviceStandIn.h"
#include "foundation/config/ApplicationFile.h"
#include "platform/PropertyList.h"

#include <QFile>
#include <QWidget>

#include <cctype>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

const QString kSetTable = QStringLiteral("Local backup set");
const QString kSetWindowTree = QStringLiteral("Files and folders for local backup");

// The paths of a property-list array of strings.
QStringList pathsIn(const QString &file)
{
    return PlistReadBack::root(file).toStringList();
}

// A key's text in a property-list dictionary.
QString valueIn(const QString &file, const char *key)
{
    return PlistReadBack::dictionary(file).value(QString::fromUtf8(key)).toString();
}

} // namespace

class LocalPaneTableRoad;

namespace {

// A row of the table.
struct PaneControl {
    const char *name;
    std::function<void(LocalPaneTableRoad &)> road;
};

void PrintTo(const PaneControl &control, std::ostream *out)
{
    *out << control.name;
}

} // namespace

class LocalPaneTableRoad : public LocalBackupRoad, public ::testing::WithParamInterface<PaneControl> {
public:
    void SetUp() override
    {
        LocalBackupRoad::SetUp();
        drivesAtStartUp({QStringLiteral("Drive A")});
    }

    QString photos() const { return drivePath(QStringLiteral("Drive A")) + QStringLiteral("/Photos"); }
    QString setFile() const { return applicationFile(ApplicationFile::LocalBackupsetPath); }
    int localSetChanges() const
    {
        int count = 0;
        for (const QVariantMap &data : daemonData(QStringLiteral("BackupSetChanged")))
            count += data.value(QStringLiteral("ChangeType")).toString() == QLatin1String("Local") ? 1 : 0;
        return count;
    }
    bool tableLists(const QString &path)
    {
        return !ScreenReader::findAll(path, QAccessible::NoRole, ScreenReader::readAfresh(find(kSetTable))).isEmpty();
    }
    // The daemon's local backup requests of an action (0 start, 1 pause,
    // 2 resume, 3 stop).
    int localRequests(int action) const
    {
        int count = 0;
        for (const QVariantMap &data : daemonData(QStringLiteral("clientCoreOperation")))
            count += data.value(QStringLiteral("operationType")).toInt() == 1
                     && data.value(QStringLiteral("actionType")).toInt() == action;
        return count;
    }
    void waitFor(const std::function<bool()> &condition, const QString &failure)
    {
        check(waitForCondition(condition), failure);
    }

    // The set holds the drive's photos, saved through the set window.
    void withPhotosInTheSet()
    {
        addPhotosToLocalSet(QStringLiteral("Drive A"));
        waitFor([this] { return pathsIn(setFile()).contains(photos()); }, QStringLiteral("the set file does not hold the photos"));
    }

    SsdpDeviceStandIn drives;

    // The table: a row per control.
    static const std::vector<PaneControl> &controls();
};

const std::vector<PaneControl> &LocalPaneTableRoad::controls()
{
    static const std::vector<PaneControl> rows = {
        // Schedule opens the Scheduler tab on a local job.
        {"Schedule",
         [](LocalPaneTableRoad &road) {
             road.showLocalPane();
             road.press(QStringLiteral("Schedule"), QAccessible::PushButton);
             road.waitFor([&road] { return road.isShown(QStringLiteral("Save Changes")); },
                          QStringLiteral("the Scheduler tab did not show"));
             EXPECT_EQ(road.valueOf(QStringLiteral("Backup Type"), QAccessible::ComboBox), QStringLiteral("Local Backup"));
         }},
        // Remove Selected of the set table's menu, confirmed with Delete: the
        // path leaves the set file and the table, and the daemon hears of it.
        {"Remove Selected",
         [](LocalPaneTableRoad &road) {
             road.showLocalPane();
             road.withPhotosInTheSet();
             const int before = road.localSetChanges();
             road.whenShown(QStringLiteral("Delete"), [&road] { road.press(QStringLiteral("Delete")); });
             road.openContextMenu(kSetTable, {road.photos()});
             road.pressMenuItem(QStringLiteral("Remove Selected"));
             road.waitFor([&road] { return !pathsIn(road.setFile()).contains(road.photos()); },
                          QStringLiteral("the set file still holds the photos"));
             EXPECT_FALSE(road.isShown(QStringLiteral("Remove Selected"), QAccessible::MenuItem)) << "the menu stayed open";
             road.waitFor([&road] { return !road.tableLists(road.photos()); }, QStringLiteral("the table still lists the photos"));
             EXPECT_GT(road.localSetChanges(), before);
         }},
        // Remove All, answered Yes: the set is empty and the daemon hears of it.
        {"Remove All",
         [](LocalPaneTableRoad &road) {
             road.showLocalPane();
             road.withPhotosInTheSet();
             const int before = road.localSetChanges();
             road.answer(QStringLiteral("Are you sure you want to remove all item(s) from backup set ?"), QStringLiteral("Yes"));
             road.openContextMenu(kSetTable, {road.photos()});
             road.pressMenuItem(QStringLiteral("Remove All"));
             road.waitFor([&road, before] { return pathsIn(road.setFile()).isEmpty() && road.localSetChanges() > before; },
                          QStringLiteral("the set was not emptied"));
             road.waitFor([&road] { return !road.tableLists(road.photos()); }, QStringLiteral("the table still lists the photos"));
         }},
        // The set window's Cancel: what was ticked is not kept.
        {"Cancel of the set window",
         [](LocalPaneTableRoad &road) {
             road.showLocalPane();
             road.whenShown(kSetWindowTree, [&road] {
                 road.tick(kSetWindowTree, {QStringLiteral("Drive A"), QStringLiteral("Photos")});
                 road.press(QStringLiteral("Cancel"));
             });
             const int before = road.localSetChanges();
             road.press(QStringLiteral("Change local backup set"));
             // The window closed: the application has acted on the Cancel.
             road.waitFor([&road] { return road.armedStepsRan() && !road.isShown(kSetWindowTree); },
                          QStringLiteral("the set window did not close"));
             EXPECT_FALSE(pathsIn(road.setFile()).contains(road.photos()));
             EXPECT_FALSE(road.tableLists(road.photos()));
             EXPECT_EQ(road.localSetChanges(), before);
         }},
        // The location window's Refresh searches the network for drives again.
        {"Refresh of the location window",
         [](LocalPaneTableRoad &road) {
             road.showLocalPane();
             const int before = int(road.drives.searches().size());
             road.whenShown(QStringLiteral("Backup drives"), [&road] {
                 // Opening the window may search already; Refresh waits for it.
                 road.waitFor([&road] { return !road.find(QStringLiteral("Refresh"))->state().disabled; },
                              QStringLiteral("Refresh stays disabled"));
                 const int searched = int(road.drives.searches().size());
                 road.press(QStringLiteral("Refresh"));
                 road.waitFor([&road, searched] { return road.drives.searches().size() > searched; },
                              QStringLiteral("Refresh sent no search for drives"));
                 // While it searches, the window says so and Refresh waits.
                 road.waitFor(
                     [&road] { return road.isShown(QStringLiteral("Looking for Wi-Fi drives..."), QAccessible::StaticText); },
                     QStringLiteral("the search shows no words"));
                 EXPECT_TRUE(road.find(QStringLiteral("Refresh"))->state().disabled);
                 road.press(QStringLiteral("Cancel"));
             });
             road.press(QStringLiteral("Choose backup drive"));
             road.waitFor([&road] { return road.armedStepsRan() && !road.isShown(QStringLiteral("Backup drives")); },
                          QStringLiteral("the location window did not close"));
             EXPECT_GT(road.drives.searches().size(), before);
             EXPECT_TRUE(road.drives.searches().first().startsWith("M-SEARCH * HTTP/1.1\r\n"));
         }},
        // Pause, Resume and Stop of a running local backup each reach the daemon.
        {"Pause, Resume and Stop",
         [](LocalPaneTableRoad &road) {
             road.showLocalPane();
             road.withPhotosInTheSet();
             road.choose(QStringLiteral("Backup drive"), QStringLiteral("Drive A"));
             road.backUpNow();
             road.press(QStringLiteral("Pause"));
             road.waitFor([&road] { return road.localRequests(1) == 1; }, QStringLiteral("Pause sent the daemon no pause"));
             road.press(QStringLiteral("Resume"));
             road.waitFor([&road] { return road.localRequests(2) == 1; }, QStringLiteral("Resume sent the daemon no resume"));
             road.press(QStringLiteral("Stop"));
             road.waitFor([&road] { return road.localRequests(3) == 1; }, QStringLiteral("Stop sent the daemon no stop"));
             EXPECT_EQ(road.localRequests(0), 1);
         }},
        // The expand button, from a file that says collapsed, says expanded.
        {"Expand online backup",
         [](LocalPaneTableRoad &road) {
             road.plantsAccountFiles();
             road.showLocalPane();
             const QString flags = road.applicationFile(ApplicationFile::ExpendCollapse);
             ASSERT_TRUE(platform::PropertyList::write(flags, QVariantMap{{QStringLiteral("IsExpanded"), QStringLiteral("NO")}},
                                                       platform::PlistFormat::Xml));
             ASSERT_EQ(valueIn(flags, "IsExpanded"), QStringLiteral("NO"));
             road.press(QStringLiteral("Expand online backup"));
             road.waitFor([&] { return valueIn(flags, "IsExpanded") == QLatin1String("YES"); },
                          QStringLiteral("the expand button did not write the expanded state"));
         }},
        // Restore shows the restore view on the pane's drive, not on the account.
        {"Restore",
         [](LocalPaneTableRoad &road) {
             road.showLocalPane();
             road.choose(QStringLiteral("Backup drive"), QStringLiteral("Drive A"));
             road.press(QStringLiteral("Restore"), QAccessible::PushButton);
             road.find(QStringLiteral("Restore Now"));
             road.waitFor([&road] { return road.find(QStringLiteral("Local Device"), QAccessible::RadioButton)->state().checked; },
                          QStringLiteral("the restore view does not restore from the drive"));
             EXPECT_EQ(road.valueOf(QStringLiteral("Backup drive:"), QAccessible::ComboBox), QStringLiteral("Drive A"));
         }},
    };
    return rows;
}

TEST_P(LocalPaneTableRoad, ReachesItsOutcome)
{
    const PaneControl &control = GetParam();
    if (std::string(control.name) == "Restore")
        account().kind = AccountKind::Storage;
    if (std::string(control.name) == "Refresh of the location window") {
        ASSERT_TRUE(drives.start());
        env.setKey(QStringLiteral("WifiDriveSearchAddress"), QStringLiteral("127.0.0.1:%1").arg(drives.port()));
    }
    control.road(*this);
}

INSTANTIATE_TEST_SUITE_P(EachControl, LocalPaneTableRoad, ::testing::ValuesIn(LocalPaneTableRoad::controls()),
                         [](const ::testing::TestParamInfo<PaneControl> &info) {
                             std::string name;
                             for (const char c : std::string(info.param.name))
                                 if (std::isalnum(static_cast<unsigned char>(c)))
                                     name += c;
                             return name;
                         });

// The set table gives the paths the room: a path shows on one line, its
// cell wider than the size's.
TEST_F(LocalBackupRoad, TheSetTableGivesThePathsTheRoom)
{
    drivesAtStartUp({QStringLiteral("Drive A")});
    showLocalPane();
    addPhotosToLocalSet(QStringLiteral("Drive A"));
    QAccessibleInterface *table = ScreenReader::readAfresh(find(kSetTable));
    const QString photos = drivePath(QStringLiteral("Drive A")) + QStringLiteral("/Photos");
    QAccessibleInterface *path = ScreenReader::findAll(photos, QAccessible::NoRole, table).value(0);
    check(path != nullptr && path->tableCellInterface(), QStringLiteral("the table lists no photos"));
    QAccessibleInterface *size = table->tableInterface()->cellAt(path->tableCellInterface()->rowIndex(), 1);
    ASSERT_NE(size, nullptr);
    EXPECT_GT(path->rect().width(), table->rect().width() / 2) << "the path's column is squeezed";
    EXPECT_LT(size->rect().width(), path->rect().width());
    // The whole path shows on its line.
    QWidget *view = ScreenReader::widgetOf(table);
    EXPECT_GT(path->rect().width(), view->fontMetrics().horizontalAdvance(photos) + 24) << "the path is cut";
}

// The restore tab's Online Account, after its Local Device: the account is
// the source again, the drive no longer offered.
TEST_F(LocalBackupRoad, OnlineAccountIsTheSourceAgainAfterTheDrive)
{
    account().kind = AccountKind::Storage;
    drivesAtStartUp({QStringLiteral("Drive A")});
    showLocalPane();
    choose(QStringLiteral("Backup drive"), QStringLiteral("Drive A"));
    showTab(QStringLiteral("Restore"));
    toggle(QStringLiteral("Local Device"));
    find(QStringLiteral("Backup drive:"), QAccessible::ComboBox);
    toggle(QStringLiteral("Online Account"));
    check(waitForCondition([this] { return !isShown(QStringLiteral("Backup drive:"), QAccessible::ComboBox); }),
          QStringLiteral("the drive is still offered as the source"));
    EXPECT_TRUE(find(QStringLiteral("Online Account"), QAccessible::RadioButton)->state().checked);
    EXPECT_FALSE(find(QStringLiteral("Local Device"), QAccessible::RadioButton)->state().checked);
}
