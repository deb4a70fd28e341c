/*
 * Drives the fixture's pane from state to state by writing its state files and calling its own
 * methods, and pictures the resulting widget at each stop. The shared helper shows a widget,
 * writes its PNG, then checks the file's width and the widget's drawn rows and words. Each stage
 * starts from what the one before left in the pane and its files, so the order matters. Assertions
 * ahead of most pictures end a test that has not reached the state it is about to capture.
 */
#include "../foundation_widgets/ScreenshotFolder.h"
#include "../foundation_widgets/ShownWords.h"
#include "SyncTestSupport.h"
#include "WindowFit.h"

#include "sync/SelectiveSyncViewController.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Renders the Cloud Drive view in its three states, the password window of
// an unlinked computer and the move sheet offscreen to PNGs a person can
// look at, and the selective-sync window (kept in ORVANE_SCREENSHOT_DIR when it is set).

namespace {

// A failed ASSERT_TRUE in here leaves only this function; the calling test goes on with its next
// step.
void save(QWidget *window, const ScreenshotFolder &folder, const QString &name, int minimumWidth)
{
    window->show();
    QApplication::processEvents();
    const QString path = folder.filePath(name);
    ASSERT_TRUE(window->grab().save(path, "PNG")) << path.toStdString();
    // Reads the PNG back from disk: a file that cannot be decoded gives a null image of width 0
    // and fails here.
    EXPECT_GE(QImage(path).width(), minimumWidth);
    EXPECT_EQ(WindowFit::misdrawnRows(window).join(QLatin1Char('\n')).toStdString(), "") << name.toStdString();
    const QStringList faults = ShownWords::faults(window);
    EXPECT_TRUE(faults.isEmpty()) << name.toStdString() << ":\n" << faults.join(QLatin1Char('\n')).toStdString();
}

using SyncScreenshot = SyncFixture;

} // namespace

TEST_F(SyncScreenshot, RendersTheThreeStatesThePasswordWindowAndTheMoveSheet)
{
    const ScreenshotFolder folder;
    pane.view()->resize(720, 420);
    pane.syncClicked(nullptr);
    ASSERT_EQ(pane.locateSyncFolder->text(), QStringLiteral("Enable Sync"));
    save(pane.view(), folder, QStringLiteral("sync-activate.png"), 400);

    write(SyncStateFiles::Details, {{"OrvaneSync username", "su1"}, {"OrvaneSync password", "x"},
                                    {"Sync container path", homeFolder()}, {"USEDQUOTASIZE", 2.5e9},
                                    {"TOTALQUOTASIZE", 10e9}});
    write(SyncStateFiles::EnableState, {{"alice", true}});
    pane.syncClicked(nullptr);
    ASSERT_EQ(pane.locateSyncFolderTag(), SyncPaneRules::kEnabledTag);
    save(pane.view(), folder, QStringLiteral("sync-enabled.png"), 400);

    // The state files are left as they were; the invalid QVariant alone takes the pane from
    // enabled to disabled.
    pane.setSyncStatus(QVariant());
    ASSERT_EQ(pane.locateSyncFolderTag(), SyncPaneRules::kDisabledTag);
    save(pane.view(), folder, QStringLiteral("sync-disabled.png"), 400);

    // The mark has to be on disk before enableSync(), which is then expected to open the password
    // window.
    SyncDaemonStandIn::setUnlinkMark(pathOf(SyncStateFiles::Unlink), QStringLiteral("Alice"), true);
    pane.enableSync();
    ASSERT_TRUE(pane.syncLoginWindow->isVisible());
    pane.syncPassword->setText(QStringLiteral("typed"));
    pane.validateSyncUser(0);
    ASSERT_EQ(pane.errorMessage->text(), QStringLiteral("Invalid password"));
    // A small window, not a narrow column that a viewer blows up.
    save(pane.syncLoginWindow, folder, QStringLiteral("sync-password-window.png"), 400);

    pane.moveFolderModalWindow->resize(360, 90);
    save(pane.moveFolderModalWindow, folder, QStringLiteral("sync-move-sheet.png"), 200);
    pane.closeMoveSheet();
}

TEST_F(SyncScreenshot, RendersTheSelectiveSyncWindowWithCheckedUncheckedMixedAndLoadingRows)
{
    const ScreenshotFolder folder;
    write(SyncStateFiles::Details, {{"OrvaneSync username", "su1"}, {"zarnwebserver", server.hostAndPort()},
                                    {"zarnwebsrvrip", server.hostAndPort()}});
    // Names go into the XML unescaped, so they must hold no quotes, ampersands or angle brackets.
    const auto listing = [](std::initializer_list<const char *> names) {
        QByteArray body = R"(<?xml version="1.0"?><tree message="SUCCESS">)";
        for (const char *name : names)
            body += R"(<item resname=")" + QByteArray(name)
                    + R"(" ver="2" size="0" restype="0" lmd="2024/03/09 17:45:00" thumb="0"/>)";
        return WebServiceStandIn::Reply::ok(body + "</tree>");
    };
    server.setReply(QStringLiteral("/sc/zarn/browseFolder"), listing({"Documents", "Music", "Photos", "Projects"}));
    pane.view()->resize(720, 420);
    pane.selectiveSync();
    SelectiveSyncViewController *window = pane.getSelectiveSyncController();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(waitForCondition([&] { return window->runningListings() == 0; }));
    SyncTreeViewController *tree = window->mController();

    // Every folder is listed through the same request path, so the reply is swapped before each
    // expansion, and only once the earlier listing has finished.
    server.setReply(QStringLiteral("/sc/zarn/browseFolder"), listing({"Drafts", "Invoices"}));
    window->expandeNode(tree->getNodeForPath(QStringLiteral("/Documents")));
    ASSERT_TRUE(waitForCondition([&] { return window->runningListings() == 0; }));
    // Flipping one of the two children leaves Drafts and Invoices different, which makes Documents
    // mixed; Music is flipped as a whole.
    window->toggleCheckBoxState(tree->getNodeForPath(QStringLiteral("/Documents/Drafts")));
    window->toggleCheckBoxState(tree->getNodeForPath(QStringLiteral("/Music")));
    // A folder still being listed shows its "Loading..." row.
    server.setReply(QStringLiteral("/sc/zarn/browseFolder"), WebServiceStandIn::Reply::delayed(60000, {}));
    // The long delay keeps this listing unanswered, so there is no wait here: the picture needs
    // the placeholder row still in place.
    window->expandeNode(tree->getNodeForPath(QStringLiteral("/Projects")));
    ASSERT_TRUE(window->isPlaceholder(tree->getNodeForPath(QStringLiteral("/Projects"))->childAtIndex(0)));

    save(window->window(), folder, QStringLiteral("selective-sync.png"), 400);
    pane.removeSSChildWindowOnDisconnect();
}
