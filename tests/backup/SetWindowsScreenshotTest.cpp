/*
 * Builds a small folder tree under the test's mount root, points one backup tab at it and captures
 * its windows one after another. A shared helper shows each window, writes its picture and checks
 * the result, while the test body first brings the window to the state worth capturing. The two
 * set windows take their rows from tree controllers that work on a thread, so each is captured
 * only after a wait on its controller.
 */
#include "../foundation_widgets/ScreenshotFolder.h"
#include "EventLoopWait.h"
#include "FakeSession.h"
#include "TestEnvironment.h"
#include "WindowFit.h"

#include "backup/BackupSetWindow.h"
#include "backup/BackupViewController.h"
#include "backup/FullDiskAccessWindow.h"
#include "backupset/BackupSetOutlineView.h"
#include "backupset/BackupSetTreeModel.h"
#include "backupset/FileSystemController.h"
#include "backupset/NetworkSystemController.h"
#include "foundation/widgets/AlertPaneWindowController.h"
#include "foundation/widgets/OVAlertCenterWindow.h"
#include "platform/StartupVolume.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// A failed write ends only this helper, because ASSERT_TRUE returns from the function it stands
// in; the test then goes on to the next window.
void save(QWidget *window, const ScreenshotFolder &folder, const QString &name)
{
    window->show();
    QApplication::processEvents();
    const QString path = folder.filePath(name);
    ASSERT_TRUE(window->grab().save(path, "PNG")) << path.toStdString();
    // Joining the rows and comparing with an empty string makes a failure print the rows
    // themselves.
    EXPECT_EQ(WindowFit::misdrawnRows(window).join(QLatin1Char('\n')).toStdString(), "") << name.toStdString();
    // Reads the file back from disk: an image that cannot be loaded is null with width 0, so it
    // fails here too.
    EXPECT_GE(QImage(path).width(), 400);
}

} // namespace

// Renders the two backup-set windows, the Full Disk Access window and its
// skip warning offscreen to PNGs a person can look at (kept in
// ORVANE_SCREENSHOT_DIR when it is set).
TEST(SetWindowsScreenshot, RendersTheSetWindowsAndTheFullDiskAccessWindow)
{
    TestEnvironment env;
    const ScreenshotFolder folder;
    // Fixes the name that the wait below looks for, whatever the machine's own volume is called.
    platform::StartupVolume::setName(QStringLiteral("Macintosh HD"));
    for (const char *folderName : {"Documents", "Pictures", "Projects"})
        QDir().mkpath(env.mountRoot() + QStringLiteral("/Backup Drive/") + QLatin1String(folderName));
    // Opening for writing creates the empty file, and the temporary closes it at the end of the
    // statement.
    QFile(env.mountRoot() + QStringLiteral("/Backup Drive/notes.txt")).open(QIODevice::WriteOnly);

    // The backup tab with its own trees over the test's volumes.
    FakeSession session;
    // Declared after the session, so it is destroyed first and never outlives the pointer it is
    // given.
    BackupViewController tab;
    tab.setSession(&session);
    tab.loadTreeControllers();
    FileSystemController &online = *tab.fileSystemController();
    online.setRetryDelayMs(0);
    NetworkSystemController &drives = *tab.networkSystemController();

    BackupSetWindow *onlineWindow = tab.backupsetWindow();
    auto *outline = qobject_cast<BackupSetOutlineView *>(onlineWindow->outline());
    ASSERT_NE(outline, nullptr);
    online.RefreshWithinitialize();
    // The volumes' rows, not the "Loading..." row shown until the walk has begun.
    BackupSetTreeModel *rows = outline->treeModel();
    ASSERT_TRUE(waitForCondition([&] {
        return online.isThreadRunning() == 0
            && !rows->match(rows->index(0, BackupSetTreeModel::NameColumn), Qt::DisplayRole,
                            QStringLiteral("Macintosh HD"), 1, Qt::MatchExactly)
                    .isEmpty();
    }));
    save(onlineWindow, folder, QStringLiteral("backup-set-window.png"));
    EXPECT_EQ(onlineWindow->SaveButton()->text(), "Save");

    BackupSetWindow *driveWindow = tab.networksetWindow();
    ASSERT_NE(driveWindow->outline(), nullptr);
    drives.RefreshWithinitialize();
    ASSERT_TRUE(waitForCondition([&] { return drives.isThreadRunning() == 0; }));
    save(driveWindow, folder, QStringLiteral("network-drive-set-window.png"));

    tab.presentFullDiskAccessWindow();
    FullDiskAccessWindow *access = tab.fullDiskAccessWindow();
    ASSERT_TRUE(access->isVisible());
    EXPECT_TRUE(access->descriptionTextField()->text().contains("could not be read"));
    save(access, folder, QStringLiteral("full-disk-access-window.png"));

    AlertPaneWindowController warning(QStringLiteral("Grant Full Disk Access"), QStringLiteral("OK"));
    // Passing false for modal lets the call return, so the window can be captured while it is
    // open.
    warning.showMessageWithTitleIsModal(BackupViewController::fullDiskAccessSkipWarning(), QString(), false);
    QApplication::processEvents();
    ASSERT_NE(warning.window(), nullptr);
    save(warning.window(), folder, QStringLiteral("full-disk-access-skip-warning.png"));
    EXPECT_EQ(WindowFit::cutTexts(warning.window()).join(QLatin1Char('\n')).toStdString(), "");
    platform::StartupVolume::setName(QString());
}
