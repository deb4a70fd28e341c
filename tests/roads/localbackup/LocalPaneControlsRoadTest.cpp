// The local pane's own controls, each reached by its name and pressed as a
// user does, and the pane and its location window named throughout.

#include "LocalBackupRoad.h"

#include "NotificationListener.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/core/TextFormat.h"
#include "foundation/config/User.h"
#include "platform/PropertyList.h"
#include "storage/sqlcipher/LocalOVDatabaseWrapper.h"

#include <QFileInfo>

// Presses each control of the local pane with one drive, Drive A, mounted from the start, and
// checks the page, tab, window, notice or file that shows the press took effect. Each test calls
// showLocalPane() first, which signs in. The space test also writes a backup database onto the
// drive through the program's own database class, in place of the daemon.
class LocalPaneControlsRoad : public LocalBackupRoad {
protected:
    void SetUp() override
    {
        LocalBackupRoad::SetUp();
        // The base set-up must come first, as it creates the mount table. The drive is added
        // before any test signs in, so it counts as present at start-up.
        drivesAtStartUp({QStringLiteral("Drive A")});
    }
    // What the daemon records of a folder it backed up to the drive.
    void putFolderIntoTheDrivesDatabase(const QString &drive, const QString &folder, qint64 size)
    {
        // The drive's database folder as the configuration names it for the daemon.
        const QString user = User::sharedUser()->UserName();
        // The configured pattern is filled with the drive's path and then the user name, in that
        // order. The name comes from the signed-in user, so this helper is called after
        // showLocalPane().
        const QString databaseFolder =
            TextFormat::fill(env.keys().value(QStringLiteral("LDBLocalFolder")).toString(), {drivePath(drive), user});
        LocalOVDatabaseWrapper database;
        ASSERT_TRUE(database.initializeDatabaseAtPathMainDBNameListingCGIError(databaseFolder, user, 1, nullptr));
        // The entries go in between initializeReIndex() and concludeReIndex(), the folder before
        // the file that names it as parent.
        database.initializeReIndex();
        database.addFolderToDatabase({{QStringLiteral("FilePath"), folder},
                                      {QStringLiteral("FileModificationTime"), QStringLiteral("05/01/2024 10:00:00")},
                                      {QStringLiteral("FileSize"), QString::number(size)}});
        // The file and its folder carry the same size. Each call uses the same file name and
        // folderID under another folder, and the totals expected below count both files.
        database.addFilesToDatabaseWithParent(
            {QVariantMap{{QStringLiteral("FilePath"), QStringLiteral("a.jpg")},
                         {QStringLiteral("FileModificationTime"), QStringLiteral("05/01/2024 10:20:30")},
                         {QStringLiteral("FileSize"), QString::number(size)},
                         {QStringLiteral("VersionNumber"), 1},
                         {QStringLiteral("folderID"), QStringLiteral("F1")},
                         {QStringLiteral("mpcName"), QStringLiteral("Mac")},
                         {QStringLiteral("encFilename"), QStringLiteral("enc-a.jpg")}}},
            folder);
        database.concludeReIndex();
        // Closed before the pane is asked to measure the space, so the pane reads a finished
        // database.
        database.closeDatabase();
    }
};

TEST_F(LocalPaneControlsRoad, HelpOpensTheLocalBackupHelpPage)
{
    showLocalPane();
    press(QStringLiteral("Local backup help"));
    // The page may open some time after the press, so the test waits for a first entry before
    // reading it. The expected address starts with that of the test's own web server.
    ASSERT_TRUE(waitForCondition([this] { return !openedPages().isEmpty(); }));
    EXPECT_EQ(openedPages().first(), QUrl(web.url().toString() + QStringLiteral("/help/Mac/local_backup.htm")));
}

TEST_F(LocalPaneControlsRoad, RestoreShowsTheRestoreTab)
{
    showLocalPane();
    // The role limits the search to push buttons, since a tab can bear the same word.
    press(QStringLiteral("Restore"), QAccessible::PushButton);
    find(QStringLiteral("Restore Now"));
}

TEST_F(LocalPaneControlsRoad, SchedulerShowsTheScheduleForm)
{
    showLocalPane();
    press(QStringLiteral("Scheduler"), QAccessible::PushButton);
    find(QStringLiteral("Start the Backup immediately"), QAccessible::CheckBox);
}

TEST_F(LocalPaneControlsRoad, SettingsShowsTheSettingsPane)
{
    showLocalPane();
    press(QStringLiteral("Settings"), QAccessible::PushButton);
    find(QStringLiteral("General settings"));
}

TEST_F(LocalPaneControlsRoad, ViewExclusionsShowsTheExclusionWindow)
{
    showLocalPane();
    press(QStringLiteral("View Exclusions"));
    find(QStringLiteral("Excluded files and folders"));
}

TEST_F(LocalPaneControlsRoad, SendReportAsksTheMonitorForItsReportForm)
{
    // Created before the pane is shown, so that it is already listening when the press sends the
    // notice.
    NotificationListener notices;
    showLocalPane();
    press(QStringLiteral("Send Report"));
    ASSERT_TRUE(waitForCondition([&] {
        return !notices.seenNamed(QStringLiteral("OpenPreferencesNotification"), QStringLiteral("sendErrorReport")).isEmpty();
    }));
}

TEST_F(LocalPaneControlsRoad, ExpandShowsTheOnlineBackupExpanded)
{
    showLocalPane();
    press(QStringLiteral("Expand online backup"));
    find(QStringLiteral("Bandwidth"));
    const QVariantMap flags = platform::PropertyList::readDictionary(applicationFile(ApplicationFile::ExpendCollapse));
    // The flag is saved as the text YES, not as a boolean, and is read from the file to show that
    // the expanded state was stored as well as shown.
    EXPECT_EQ(flags.value(QStringLiteral("IsExpanded")), QStringLiteral("YES"));
}

TEST_F(LocalPaneControlsRoad, TheLocationButtonOpensTheDrivesFolder)
{
    showLocalPane();
    choose(QStringLiteral("Backup drive"), QStringLiteral("Drive A"));
    press(QStringLiteral("Local backup location"));
    ASSERT_TRUE(waitForCondition([this] { return !openedPages().isEmpty(); }));
    // The folder is the application's name with Local added, at the top of the drive: a name of
    // App would give Drive A/AppLocal.
    const QString folder = drivePath(QStringLiteral("Drive A")) + QLatin1Char('/')
                           + env.keys().value(QStringLiteral("ApplicationName")).toString() + QStringLiteral("Local");
    EXPECT_EQ(openedPages().first(), QUrl::fromLocalFile(folder));
}

TEST_F(LocalPaneControlsRoad, TheSpaceUsedIsMeasuredAgainOnAClick)
{
    account().kind = AccountKind::Storage;
    showLocalPane();
    // The daemon's first backup to the drive left its database there.
    putFolderIntoTheDrivesDatabase(QStringLiteral("Drive A"), QStringLiteral("/Photos"), 2048);
    // The database is in place before the drive is chosen, as the first figure is expected from
    // the choice alone, without a click on the calculate button.
    choose(QStringLiteral("Backup drive"), QStringLiteral("Drive A"));
    // Sizes are shown in units of 1000 bytes with two decimals: 2048 bytes are 2.048, shown as
    // 2.05 KB. The folder's own size is not added, or the figure would be double.
    find(QStringLiteral("Space used: 2.05 KB"), QAccessible::StaticText);
    // A later backup added to it.
    putFolderIntoTheDrivesDatabase(QStringLiteral("Drive A"), QStringLiteral("/Documents"), 3000);
    press(QStringLiteral("Calculate space used"));
    // The second call adds to the same database: 2048 + 3000 = 5048 bytes, shown as 5.05 KB. The
    // drive was already chosen, so the new figure is asked for by the click.
    find(QStringLiteral("Space used: 5.05 KB"), QAccessible::StaticText);
}

TEST_F(LocalPaneControlsRoad, ThePaneAndTheLocationWindowNameEveryControl)
{
    showLocalPane();
    QAccessibleInterface *pane = find(QStringLiteral("Local backup"), QAccessible::Client);
    // Compared with an empty list rather than tested for emptiness, so a failure prints the
    // controls that have no name.
    EXPECT_EQ(ScreenReader::unnamedControls(pane), QStringList());
    whenShown(QStringLiteral("Backup drives"), [this] {
        // The table's parent is searched, which takes in the controls beside the table as well as
        // the table itself.
        QAccessibleInterface *window = find(QStringLiteral("Backup drives"))->parent();
        EXPECT_EQ(ScreenReader::unnamedControls(window), QStringList());
        press(QStringLiteral("Cancel"));
    });
    press(QStringLiteral("Choose backup drive"));
    // The table is also not shown before the window opens, so the wait asks that the armed steps
    // ran too; otherwise the checks inside them could be skipped unnoticed.
    ASSERT_TRUE(waitForCondition([this] { return armedStepsRan() && !isShown(QStringLiteral("Backup drives")); }));
}
