/*
 * Takes each trash view from a scripted listing to a saved picture. Both halves follow one order:
 * connect session and panes, initialise, script the utility's output, start the listing, wait for
 * its end signal, then set the destination and pane before the picture is taken. They share the
 * fixture's session and remote view, so the account is switched between them.
 */
#include "RestoreRequestsFixture.h"
#include "WindowFit.h"

#include "restore/TrashDeduplicationViewController.h"
#include "restore/TrashViewController.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTreeView>

namespace {

// Keeps a picture of a view in ORVANE_SCREENSHOT_DIR (scripts/screenshot-restore).
void keepPicture(QWidget *shown, const QString &name)
{
    // Without a parent the view is a window of its own, so no surrounding layout can override the
    // size set next.
    shown->setParent(nullptr);
    shown->resize(900, 560);
    shown->show();
    const QImage picture = shown->grab().toImage();
    // A failed assertion here leaves only this helper. The calling test goes on to its next view.
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(900, 560));
    EXPECT_EQ(WindowFit::misdrawnRows(shown).join(QLatin1Char('\n')).toStdString(), "") << name.toStdString();
    // Removed again on return, so without the variable the save is still tested but no picture
    // stays behind.
    QTemporaryDir scratch;
    const QString keep = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR");
    const QString folder = keep.isEmpty() ? scratch.path() : keep;
    QDir().mkpath(folder);
    EXPECT_TRUE(picture.save(QDir(folder).filePath(name)));
}

} // namespace

// Both trash views with rows, the standard one with its version pane and the
// deduplicated one with a restore's progress pane, rendered offscreen.
TEST_F(RestoreRequests, TrashViewsRenderOffscreen)
{
    trash.setSession(&session);
    trash.setRemoteView(&view);
    VersionViewController versions;
    trash.setVersionView(&versions);
    trash.initializers();
    zarn.script({ZarnStandIn::Run::printing(
        {"<item fname=\"/Mac/Documents/report.pdf\" restype=\"F\" size=\"20480\" file_ver=\"3\" "
         "mod_time=\"2024/01/15 10:00:00\" ref_id=\"1\" />\n"
         "<item fname=\"/Mac/Pictures/holiday.jpg\" restype=\"F\" size=\"4096000\" file_ver=\"1\" "
         "mod_time=\"2024/02/01 09:30:00\" ref_id=\"2\" />\n"})});
    // Connected before the search starts, so an end signal sent during the call is counted too.
    Emissions pages(&trash, &TrashViewController::searchEnded);
    trash.searchforPathWithRoot("*", "/");
    ASSERT_TRUE(waitForCondition([&] { return pages.count() >= 1; }));
    trash.toggleCheckBoxState(0);
    trash.setRestoreDestination("/home/alice/Restored");
    trash.showVersionView();
    keepPicture(trash.view(), QStringLiteral("trash.png"));

    // The account changes before the second view is initialised, and only after the first picture
    // has been taken.
    setUpTestAccount(TestAccount::Dedup);
    User::sharedUser()->setZarnUser(true);
    RestoresetViewController trashPanel;
    dedupTrash.setSession(&session);
    dedupTrash.setRemoteView(&view);
    dedupTrash.setRestoresetViewController(&trashPanel);
    dedupTrash.initializers();
    dedupTrash.setMRestoreDeviceId("DEV");
    // The output must be queued before displayTrashDedupView(), which starts the listing that
    // consumes it.
    zarn.script({ZarnStandIn::Run::printing({"<item fname=\"Documents\" file_ver=\"1\" size=\"0\" restype=\"D\" "
                                             "mod_time=\"2024/01/15 10:00:00\" />\n"
                                             "<item fname=\"notes.txt\" file_ver=\"2\" size=\"1200\" restype=\"F\" "
                                             "mod_time=\"2024/01/16 11:00:00\" />\n"})});
    Emissions listings(&dedupTrash, &TrashDeduplicationViewController::listingEnded);
    dedupTrash.displayTrashDedupView();
    ASSERT_TRUE(waitForCondition([&] { return listings.count() >= 1; }));
    dedupTrash.setRestoreDestination("/home/alice/Restored");
    dedupTrash.showProgressView();
    progress.setPercentage("42");
    keepPicture(dedupTrash.view(), QStringLiteral("trash-deduplicated.png"));
}
