/*
 * Saves the backup set pane, the removal panel and the location window as PNG files, and checks
 * that each image has its widget's size and that WindowFit reports no misdrawn rows. The set and
 * its sizes are first written to disk and then read by the view, so the table is filled the way it
 * is from saved files.
 */
#include "../foundation_widgets/ScreenshotFolder.h"
#include "LocalBackupTestSupport.h"
#include "WindowFit.h"

#include "localbackup/LocalBackupLocationWindow.h"
#include "session/SessionState.h"

#include <QApplication>
#include <QDialog>
#include <QImage>

// The set table with normal, missing and unreadable rows, the removal
// panel and the location window, rendered offscreen.
TEST_F(LocalBackupTest, ScreenshotsOfTheSetAndTheLocationWindow)
{
    const ScreenshotFolder folder;
    const QString items = env.root() + "/items";
    QDir().mkpath(items + "/Photos");
    QFile present(items + "/report.pdf");
    ASSERT_TRUE(present.open(QIODevice::WriteOnly));
    present.close();
    session.state().flags.isFDAControlsSupported = true;
    // gone.txt is listed but never created, which gives the missing row; report.pdf exists, and
    // its "fileStatus" of false below makes it the unreadable one.
    writeSavedSet({items + "/Photos", items + "/report.pdf", items + "/gone.txt"});
    write(ApplicationFile::LocalBackupsetSizePath,
          QVariantMap{{items + "/Photos", "2500000"}, {items + "/report.pdf", "1500"}, {items + "/gone.txt", "--"}});
    write(ApplicationFile::NewLocalBackupsetSizePath,
          QVariantMap{{items + "/report.pdf", QVariantMap{{"fileStatus", false}}}});
    QDir().mkpath(env.mountRoot() + "/Photos Disk");
    view->monitorVolumes();
    view->readBackupSetFromFile();

    QWidget *pane = view->view();
    pane->resize(720, 560);
    pane->show();
    const auto save = [&](QWidget *widget, const char *name) {
        // Pending layout and paint events are handled first, so the picture shows the finished
        // widget.
        QApplication::processEvents();
        const QString path = folder.filePath(QLatin1String(name));
        ASSERT_TRUE(widget->grab().save(path, "PNG")) << path.toStdString();
        EXPECT_EQ(QImage(path).size(), widget->size());
        EXPECT_EQ(WindowFit::misdrawnRows(widget).join(QLatin1Char('\n')).toStdString(), "") << name;
    };
    save(pane, "local-backup-set.png");

    view->deleteIndexes({0, 1});
    save(view->mFileListingPanel(), "local-backup-removal-panel.png");
    view->doNotDeleteSelectedItems();

    view->showLocalBackupLocation();
    save(view->localBackupLocation(), "local-backup-location-window.png");
    view->closeVolumeWindow();
}
