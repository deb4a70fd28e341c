// Every control of the Backup tab and of its windows, reached by its name
// as a user does, each with what must follow outside the application.

#include "ControlTableRoad.h"
#include "PlistReadBack.h"

#include "NotificationListener.h"
#include "foundation/config/ApplicationFile.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QWidget>

namespace {

const QString kOnlineChoice = QStringLiteral("Backup files to my Orvane account");
const QString kLocalChoice = QStringLiteral("Backup files to Local, Wi-Fi or Trovel device");
const QString kExcludedPaths = QStringLiteral("Excluded files and folders");

} // namespace

class BackupTabControlsRoad : public ControlTableRoad {
protected:
    void SetUp() override
    {
        ControlTableRoad::SetUp();
        ASSERT_TRUE(QDir().mkpath(env.home() + QStringLiteral("/Documents")));
    }
    void openBackupTab(AccountKind kind = AccountKind::Deduplicated)
    {
        account().kind = kind;
        signIn();
        showTab(QStringLiteral("Backup"));
        find(QStringLiteral("Backup Now"));
    }
    // The account's entry of the exclusion and cleanup settings, read by
    // the system's property-list library.
    QVariantMap settingsEntry() const
    {
        return PlistReadBack::dictionary(applicationFile(118)).value(QStringLiteral("alice")).toMap();
    }
    QAccessibleInterface *mainWindow()
    {
        for (QAccessibleInterface *window : ScreenReader::windows()) {
            if (QWidget *widget = ScreenReader::widgetOf(window); widget && widget->objectName() == QLatin1String("mainWindow"))
                return window;
        }
        check(false, QStringLiteral("no main window is shown"));
        return nullptr;
    }
    // The rows of the exclusion table, as a screen reader reads their cells.
    QString listed()
    {
        QStringList rows;
        QAccessibleInterface *table = ScreenReader::readAfresh(find(kExcludedPaths));
        if (QAccessibleTableInterface *cells = table->tableInterface()) {
            for (int row = 0; row < cells->rowCount(); ++row) {
                QStringList names;
                for (int column = 0; column < cells->columnCount(); ++column)
                    if (QAccessibleInterface *cell = cells->cellAt(row, column))
                        names << cell->text(QAccessible::Name) + (cell->state().checked ? QStringLiteral(" [x]") : QString());
                rows << names.join(QStringLiteral(" | "));
            }
        }
        return rows.join(QLatin1Char('\n'));
    }
    // Scrolls the exclusion table, through its scroll bar as a screen reader
    // sets it, so that the row of the path is in view.
    void scrollToRow(const QString &path)
    {
        const qsizetype row = listed().split(QLatin1Char('\n')).indexOf(QStringLiteral("Exclude %1 [x] | %1").arg(path));
        check(row >= 0, QStringLiteral("the table has no row \"%1\"").arg(path));
        auto *area = qobject_cast<QAbstractScrollArea *>(ScreenReader::widgetOf(find(kExcludedPaths)));
        check(area != nullptr, QStringLiteral("the table scrolls not"));
        QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(area->verticalScrollBar());
        check(bar && bar->valueInterface(), QStringLiteral("the table's scroll bar takes no value"));
        bar->valueInterface()->setCurrentValue(int(row));
    }
    // Ticks the box of the path's row as a screen-reader user does: the
    // row selected, then space.
    void tickWithTheKeyboard(const QString &path)
    {
        selectRow(kExcludedPaths, path);
        QWidget *table = ScreenReader::widgetOf(find(kExcludedPaths));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
        QApplication::sendEvent(table, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
        QApplication::sendEvent(table, &release);
    }
    // The file panel's field for the path, by the label its mode gives it.
    QString panelField()
    {
        for (const QString &name : {QStringLiteral("Directory:"), QStringLiteral("Folder name:"), QStringLiteral("File name:")}) {
            if (isShown(name, QAccessible::EditableText))
                return name;
        }
        check(false, QStringLiteral("the file panel shows no path field; shown:\n") + ScreenReader::describeShown());
        return QString();
    }
    // The window that holds the named control.
    QAccessibleInterface *windowOf(const QString &control)
    {
        QWidget *widget = ScreenReader::widgetOf(find(control));
        check(widget != nullptr, QStringLiteral("\"%1\" has no widget").arg(control));
        return QAccessible::queryAccessibleInterface(widget->window());
    }
};

// Choosing the local backup and then the online one again leaves one pane:
// a screen reader hears one Backup Now and one Schedule.
TEST_F(BackupTabControlsRoad, OnePaneAtATime)
{
    openBackupTab();
    reachEach({
        {kLocalChoice, QStringLiteral("the local pane shows"),
         [&] { return isShown(QStringLiteral("Local backup help")); }},
        {kOnlineChoice, QStringLiteral("the online pane shows alone"),
         [&] {
             return !isShown(QStringLiteral("Local backup help"))
                 && ScreenReader::findAll(QStringLiteral("Backup Now")).size() == 1
                 && ScreenReader::findAll(QStringLiteral("Schedule")).size() == 1;
         }},
    });
    EXPECT_EQ(sharedNames(mainWindow()), QStringList());
}

// Every cell of the set table says something to a screen reader, the
// columns that show nothing yet included.
TEST_F(BackupTabControlsRoad, EveryCellOfTheSetTableIsNamed)
{
    openBackupTab();
    const QString table = QStringLiteral("Files selected for online backup");
    QStringList cells;
    ASSERT_TRUE(waitForCondition([&] {
        cells.clear();
        QAccessibleTableInterface *rows = ScreenReader::readAfresh(find(table))->tableInterface();
        for (int row = 0; rows && row < rows->rowCount(); ++row) {
            for (int column = 0; column < rows->columnCount(); ++column) {
                if (QAccessibleInterface *cell = rows->cellAt(row, column))
                    cells << QStringLiteral("%1,%2 \"%3\"").arg(row).arg(column).arg(ScreenReader::nameOf(cell));
            }
        }
        return !cells.isEmpty();
    }));
    EXPECT_EQ(cells.filter(QStringLiteral("\"\"")), QStringList()) << cells.join('\n').toStdString();
}

// The tab's controls a user sees, each doing what it says; no two of them
// share a name.
TEST_F(BackupTabControlsRoad, EveryControlOfTheOnlinePane)
{
    NotificationListener notices;
    openBackupTab();
    EXPECT_EQ(sharedNames(mainWindow()), QStringList());
    EXPECT_EQ(ScreenReader::unnamedControls(mainWindow()), QStringList());
    // A control that shows another view: the user comes back to the tab.
    const auto backToTheTab = [this] {
        showTab(QStringLiteral("Restore"));
        showTab(QStringLiteral("Backup"));
        find(QStringLiteral("Backup Now"));
    };
    const auto schedulerShown = [this] { return isShown(QStringLiteral("Start the Backup immediately"), QAccessible::CheckBox); };
    const auto settingsShown = [this] { return isShown(QStringLiteral("General settings")); };
    const auto button = QAccessible::PushButton;
    reachEach({
        {QStringLiteral("Show the schedule"), QStringLiteral("the scheduler shows"), schedulerShown, {}, button, backToTheTab},
        {QStringLiteral("Schedule"), QStringLiteral("the scheduler shows"), schedulerShown, {}, button, backToTheTab},
        {QStringLiteral("Scheduler"), QStringLiteral("the scheduler shows"), schedulerShown, {}, button, backToTheTab},
        {QStringLiteral("Settings"), QStringLiteral("the settings show"), settingsShown, {}, button, backToTheTab},
        {QStringLiteral("Edit"), QStringLiteral("the settings show, where the location is changed"), settingsShown, {},
         button, backToTheTab},
        {QStringLiteral("Online backup help"), QStringLiteral("the backup help page opens"),
         [&] { return openedPages().contains(QUrl(web.url().toString() + QStringLiteral("/help/Mac/backup"))); }, {},
         button, backToTheTab},
        {QStringLiteral("Send Error Report"), QStringLiteral("the monitor is asked for its report form"),
         [&] {
             return !notices.seenNamed(QStringLiteral("OpenPreferencesNotification"), QStringLiteral("sendErrorReport")).isEmpty();
         },
         {}, button, backToTheTab},
    });
}

// The network and external drives part, opened: its buttons are told apart
// from the online pane's by name, and each acts on the drives.
TEST_F(BackupTabControlsRoad, EveryControlOfTheNetworkDrivePane)
{
    // A drive chosen for backup on an earlier day: the part shows, folded.
    account().kind = AccountKind::Deduplicated;
    plantsAccountFiles();
    signIn();
    ASSERT_TRUE(platform::PropertyList::write(applicationFile(ApplicationFile::ExpendCollapse),
                                              QVariantMap{{QStringLiteral("IsMappedDriveSelectedForBackup"), QStringLiteral("YES")},
                                                          {QStringLiteral("IsExpanded"), QStringLiteral("YES")}},
                                              platform::PlistFormat::Xml));
    const QString share = env.home() + QStringLiteral("/Share");
    ASSERT_TRUE(QDir().mkpath(share));
    ASSERT_TRUE(platform::PropertyList::write(applicationFile(ApplicationFile::networkDriveBackupSetPath),
                                              QVariantList{share}, platform::PlistFormat::Xml));
    showTab(QStringLiteral("Backup"));
    // The online choice lays the tab out afresh from the file.
    press(kLocalChoice);
    press(kOnlineChoice);
    press(QStringLiteral("Show network and external drives"));
    find(QStringLiteral("Hide network and external drives"));
    EXPECT_EQ(sharedNames(mainWindow()), QStringList());
    const QString backupNow = QStringLiteral("Backup Now network and external drives");
    // The scheduler opened from the part has a way back of its own.
    const auto backToTheTab = [&] {
        press(QStringLiteral("Back to Backup"));
        find(backupNow);
    };
    const auto drivesStarted = [&] {
        for (const QVariantMap &data : daemonData(QStringLiteral("clientCoreOperation"))) {
            if (data.value(QStringLiteral("operationType")).toInt() == 0
                && data.value(QStringLiteral("operationDetailedType")).toInt() != 0
                && data.value(QStringLiteral("actionType")).toInt() == 0)
                return true;
        }
        return false;
    };
    const auto button = QAccessible::PushButton;
    reachEach({
        {QStringLiteral("Schedule network and external drives"), QStringLiteral("the scheduler shows the drives' backup"),
         [&] {
             return isShown(QStringLiteral("Start the Backup immediately"), QAccessible::CheckBox)
                 && valueOf(QStringLiteral("Backup Type")) == QLatin1String("NetworkAndExternal Drive Backup");
         },
         {}, button},
        {backupNow, QStringLiteral("the daemon is asked to back up the drives"), drivesStarted, {}, button, backToTheTab},
        {QStringLiteral("Hide network and external drives"), QStringLiteral("the part folds"),
         [&] { return isShown(QStringLiteral("Show network and external drives")) && !isShown(backupNow); }, {}, button},
    });
}

// The exclusion window: both lists and Exclude hidden files, saved.
TEST_F(BackupTabControlsRoad, EveryControlOfTheExclusionWindow)
{
    // The exclusion window is a storage account's.
    openBackupTab(AccountKind::Storage);
    press(QStringLiteral("Exclusions"));
    find(kExcludedPaths);
    const bool hiddenBefore = settingsEntry().value(QStringLiteral("enableExcludeHiddenFilesKey")).toBool();
    reachEach({
        {QStringLiteral("Names containing"), QStringLiteral("the list of names shows"),
         [&] { return isShown(QStringLiteral("Excluded names")) && !isShown(kExcludedPaths); },
         [&] { toggle(QStringLiteral("Names containing")); }},
        {QStringLiteral("Files and folders"), QStringLiteral("the list of paths shows again"),
         [&] { return isShown(kExcludedPaths) && !isShown(QStringLiteral("Excluded names")); },
         [&] { toggle(QStringLiteral("Files and folders")); }},
        {QStringLiteral("Exclude hidden files"), QStringLiteral("the box's new state is saved"),
         [&] { return settingsEntry().value(QStringLiteral("enableExcludeHiddenFilesKey")).toBool() != hiddenBefore; },
         [&] {
             toggle(QStringLiteral("Exclude hidden files"));
             press(QStringLiteral("Save"));
         }},
    });
}

// The exclusion window's list of files and folders: a folder added through
// the file panel, its row's box unticked, the row removed; each saved with
// Save, read back with libplist and told to the daemon.
TEST_F(BackupTabControlsRoad, TheExclusionWindowsListIsEditedAndSaved)
{
    const QString folder = env.home() + QStringLiteral("/Documents/Drafts");
    ASSERT_TRUE(QDir().mkpath(folder));
    openBackupTab(AccountKind::Storage);
    press(QStringLiteral("Exclusions"));
    find(kExcludedPaths);
    // The folder's state as saved: absent, or on or off.
    const auto saved = [this, folder] {
        const QVariantMap user = settingsEntry().value(QStringLiteral("User specified Exclusion")).toMap();
        return user.contains(folder) ? (user.value(folder).toBool() ? QStringLiteral("on") : QStringLiteral("off"))
                                     : QStringLiteral("absent");
    };
    const auto told = [this] { return QString::number(daemon.receivedOfType(QStringLiteral("ExcludeChanged")).size()); };
    // Saves once the window's Save takes presses again.
    const auto save = [this] {
        check(waitForCondition([this] { return !find(QStringLiteral("Save"))->state().disabled; }),
              QStringLiteral("Save stays disabled"));
        press(QStringLiteral("Save"));
    };
    const int toldBefore = told().toInt();
    reachEach({
        {QStringLiteral("Add files and folders"),
         [&] {
             // The panel holds the road's steps while it shows.
             whenShown(QStringLiteral("Choose folders"), [&] {
                 toggle(QStringLiteral("Choose folders"));
                 setText(panelField(), folder);
                 press(QStringLiteral("Choose"));
             });
             press(QStringLiteral("Add files and folders"));
             if (!waitForCondition([&] { return armedStepsRan() && listed().contains(QStringLiteral(" | ") + folder); }))
                 check(false, QStringLiteral("the folder chosen is not in the list; it shows:\n") + listed());
             scrollToRow(folder);
             save();
         },
         QStringLiteral("the folder's exclusion in the settings file, then the daemon's notices"),
         [&] { return saved() + QLatin1Char('|') + told(); }, QStringLiteral("on|%1").arg(toldBefore + 1)},
        {QStringLiteral("Exclude ") + folder,
         [&] {
             tickWithTheKeyboard(folder);
             save();
         },
         QStringLiteral("the folder's exclusion in the settings file, then the daemon's notices"),
         [&] { return saved() + QLatin1Char('|') + told(); }, QStringLiteral("off|%1").arg(toldBefore + 2)},
        {QStringLiteral("Remove the selected files and folders"),
         [&] {
             selectRow(kExcludedPaths, folder);
             press(QStringLiteral("Remove the selected files and folders"));
             save();
         },
         QStringLiteral("the folder's exclusion in the settings file, then the daemon's notices"),
         [&] { return saved() + QLatin1Char('|') + told(); }, QStringLiteral("absent|%1").arg(toldBefore + 3)},
    });
}

// The exclusion table's boxes are read out with their rows, and the window
// names every control once.
TEST_F(BackupTabControlsRoad, TheExclusionWindowNamesEachRowsBox)
{
    openBackupTab(AccountKind::Storage);
    press(QStringLiteral("Exclusions"));
    QAccessibleInterface *table = ScreenReader::readAfresh(find(kExcludedPaths));
    QAccessibleTableInterface *cells = table->tableInterface();
    check(cells && cells->rowCount() > 0, QStringLiteral("the exclusion table shows no rows"));
    for (int row = 0; row < cells->rowCount(); ++row) {
        QAccessibleInterface *box = cells->cellAt(row, 0);
        QAccessibleInterface *path = cells->cellAt(row, 1);
        ASSERT_TRUE(box && path);
        EXPECT_EQ(box->text(QAccessible::Name), QStringLiteral("Exclude ") + path->text(QAccessible::Name));
    }
    QAccessibleInterface *window = windowOf(kExcludedPaths);
    EXPECT_EQ(sharedNames(window), QStringList());
    EXPECT_EQ(ScreenReader::unnamedControls(window), QStringList());
}

// The archive cleanup window: the automatic cleanup and its two numbers,
// each saved and told to the daemon.
TEST_F(BackupTabControlsRoad, EveryControlOfTheArchiveCleanupWindow)
{
    plantsAccountFiles();
    openBackupTab(AccountKind::Storage);
    // A set to clean up after.
    ASSERT_TRUE(platform::PropertyList::write(applicationFile(ApplicationFile::BackupsetPath),
                                              QVariantList{env.home() + QStringLiteral("/Documents")}));
    press(QStringLiteral("Archive Cleanup"));
    find(QStringLiteral("Automatic cleanup"));
    EXPECT_EQ(ScreenReader::unnamedControls(windowOf(QStringLiteral("Automatic cleanup"))), QStringList());
    const QString days = QStringLiteral("Clean up every (days)");
    const QString percentage = QStringLiteral("Up to (% of files)");
    reachEach({
        {QStringLiteral("Automatic cleanup"), QStringLiteral("automatic cleanup is saved on"),
         [&] { return settingsEntry().value(QStringLiteral("AutomaticSync")).toBool(); },
         [&] { toggle(QStringLiteral("Automatic cleanup")); }},
        {days, QStringLiteral("the number of days is saved"),
         [&] { return settingsEntry().value(QStringLiteral("mNumberOfDays")).toInt() == 45; },
         [&] { setValue(days, 45); }},
        {percentage, QStringLiteral("the share of files is saved"),
         [&] { return settingsEntry().value(QStringLiteral("mPercentageOfFiles")).toInt() == 12; },
         [&] { setValue(percentage, 12); }},
    });
}

// The Full Disk Access window, as a user meets it when the daemon reports
// that it cannot read: it names the folder, and its button shows that
// folder's place in the file manager, where its permissions are given.
TEST_F(BackupTabControlsRoad, TheFullDiskAccessWindowLeadsToTheUnreadableFolder)
{
    openBackupTab(AccountKind::Storage);
    daemon.send({{QStringLiteral("type"), QStringLiteral("FullDiskAccessCheck")},
                 {QStringLiteral("data"), QVariantMap{{QStringLiteral("IsDaemonFullDiskAccess"), false}}}});
    const QString show = QStringLiteral("Show Folder in File Manager");
    find(show);
    EXPECT_EQ(ScreenReader::unnamedControls(windowOf(show)), QStringList());
    const QString home = QDir::cleanPath(env.home());
    const QUrl place = QUrl::fromLocalFile(QFileInfo(home).path());
    reachEach({
        {show, QStringLiteral("the unreadable folder's place opens in the file manager"),
         [&] { return openedPages().contains(place); }},
    });
}
