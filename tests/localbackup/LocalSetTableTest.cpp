/*
 * Follows the local backup set from its files on disk to the rows on screen, and back to disk when
 * items are removed. LocalBackupSetRefresh decides whether the rows are built again and tidies the
 * size list; the view turns the result into cells, a total and the full-disk-access controls.
 * Removal takes two steps: deleteIndexes() opens a panel with the chosen paths, then
 * doNotDeleteSelectedItems() drops them or deleteChosenItems() carries the removal out. The
 * fixture's real files matter, since an item that is absent from disk is treated as missing.
 */
#include "LocalBackupTestSupport.h"

#include "backupset/BackupSetTableModel.h"
#include "backupset/LocalTreeViewController.h"
#include "backupset/FileSystemController.h"
#include "backupset/TreeViewController.h"
#include "localbackup/LocalBackupSetRefresh.h"
#include "session/AccountFiles.h"
#include "ui/DraggableTableView.h"

#include <QDialog>
#include <QLabel>
#include <QMimeData>
#include <QUrl>

namespace {

// Reads the list from disk again, so a check sees what was written and not what the code under
// test holds in memory.
QVariantMap readList(int number)
{
    return platform::PropertyList::readDictionary(OVSupportFileManager::ovFileManager()->pathForApplicationFile(number));
}

// Moves a file's modification time back, which stands in for waiting. The file has to be open for
// setFileTime(), and ReadWrite leaves its content alone. A failed ASSERT here leaves this helper,
// not the calling test.
void age(const QString &path, int seconds)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-seconds), QFileDevice::FileModificationTime));
}

} // namespace

// Adds a folder and two empty files under the test's own root to the base fixture, with short ways
// to name them and to write their sizes.
class LocalSetTableTest : public LocalBackupTest {
protected:
    void SetUp() override
    {
        // The base comes first because env.root() is needed for the paths below.
        LocalBackupTest::SetUp();
        items = env.root() + QStringLiteral("/items");
        QDir().mkpath(items + "/Folder");
        for (const char *name : {"a.txt", "b.txt"}) {
            QFile f(items + "/" + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
    }
    QString item(const QString &name) const { return items + QLatin1Char('/') + name; }
    void writeSizes(const QVariantMap &sizes) { write(ApplicationFile::LocalBackupsetSizePath, sizes); }
    AccountFiles &files() { return AccountFiles::of(&session); }
    // Counts the set announcements that reached the daemon, and on the way checks that each is
    // marked "Local".
    int setChangedCount()
    {
        int count = 0;
        for (const QVariantMap &m : settled("BackupSetChanged")) {
            EXPECT_EQ(m.value("data").toMap().value("ChangeType").toString(), "Local");
            ++count;
        }
        return count;
    }
    QString items;
};

// When the rows are built again, what they show, and what is written.
TEST_F(LocalSetTableTest, RefreshRebuildsByTheRuleAndPrunesTheSizeList)
{
    const QString sizesPath = file(ApplicationFile::LocalBackupsetSizePath);

    // An empty set, forced: an empty size list, no rows.
    writeSavedSet({});
    writeSizes({{"/stale", "10"}});
    // The second argument forces a rebuild. With an empty set the stale entry must vanish from the
    // file as well as from the rows.
    LocalBackupSetRefresh::Result result = LocalBackupSetRefresh::refresh(files(), true);
    EXPECT_TRUE(result.rebuilt);
    EXPECT_TRUE(result.listing.rows.isEmpty());
    EXPECT_TRUE(readList(ApplicationFile::LocalBackupsetSizePath).isEmpty());

    // Every path present, the size list older than 10 s: a tick builds nothing.
    writeSavedSet({item("a.txt"), item("Folder")});
    writeSizes({{item("a.txt"), "1500"}, {item("Folder"), "2500"}});
    // 60 s is well past the 10 s limit, so the age of the list gives no reason to rebuild.
    age(sizesPath, 60);
    EXPECT_FALSE(LocalBackupSetRefresh::refresh(files(), false).rebuilt);
    // ... but a size list changed just now does.
    writeSizes({{item("a.txt"), "1500"}, {item("Folder"), "2500"}});
    // The sizes are the same as before; the fresh modification time alone brings the rebuild.
    result = LocalBackupSetRefresh::refresh(files(), false);
    ASSERT_TRUE(result.rebuilt);
    ASSERT_EQ(result.listing.rows.size(), 2);
    // a.txt comes first in the saved set, yet Folder is row 0, so the rows are sorted and do not
    // keep the saved order.
    EXPECT_EQ(result.listing.rows.at(0).fullPath(), item("Folder")) << "folders first";
    // isAFile() is true for this folder and false for the missing a.txt further down: it tells
    // whether the item is there, not which kind it is.
    EXPECT_TRUE(result.listing.rows.at(0).isAFile());
    EXPECT_FALSE(result.listing.rows.at(0).modificationDate().toString().isEmpty());
    // The sizes are stored as text and added as numbers: 1500 + 2500 = 4000.
    EXPECT_EQ(result.listing.total, 4000.0);

    // A stale key is pruned and the list rewritten; a clean list is left alone.
    writeSizes({{item("a.txt"), "1500"}, {item("Folder"), "2500"}, {"/gone", "7"}});
    age(sizesPath, 60);
    LocalBackupSetRefresh::refresh(files(), true);
    EXPECT_FALSE(readList(ApplicationFile::LocalBackupsetSizePath).contains("/gone"));
    // The time is moved back again so that a rewrite would show as a newer one. The refresh is
    // forced, so the rows are built while the file stays untouched.
    age(sizesPath, 60);
    const QDateTime before = QFileInfo(sizesPath).lastModified();
    LocalBackupSetRefresh::refresh(files(), true);
    EXPECT_EQ(QFileInfo(sizesPath).lastModified(), before);

    // A missing item rebuilds at the next tick and shows as missing.
    QFile::remove(item("a.txt"));
    // The size list is still 60 s old and the refresh is not forced, so the missing file is the
    // one reason left to rebuild. It is row 1, after the folder.
    result = LocalBackupSetRefresh::refresh(files(), false);
    ASSERT_TRUE(result.rebuilt);
    const FileSystemNode missing = result.listing.rows.at(1);
    EXPECT_EQ(missing.fullPath(), item("a.txt"));
    EXPECT_EQ(missing.fileVersion(), "File/Folder is missing");
    EXPECT_FALSE(missing.isAFile());
    EXPECT_FALSE(missing.modificationDate().isValid());
}

// The view's rows, total label and full-disk-access controls.
TEST_F(LocalSetTableTest, TheTableShowsSizesUnreadableRowsAndTheTotal)
{
    session.state().flags.isFDAControlsSupported = true;
    // Collects the value of each signal, so an empty list means that none was sent, which is
    // different from a single false.
    QList<bool> fdaShown;
    QObject::connect(view, &LocalBackupViewController::showFDAControlsRequested, view,
                     [&fdaShown](bool show) { fdaShown << show; });
    writeSavedSet({item("a.txt"), item("b.txt")});

    // A size of "--" is not measured: with nothing else there is no total, while one number is
    // enough to show it. A "fileStatus" of false makes a row unreadable. The signal then goes out
    // with true if the flag file is empty, and not at all if it has content.
    struct Case {
        const char *name;
        QVariantMap sizes;
        QVariantMap statuses;
        bool flagFileEmpty;
        bool totalShown;
        QList<bool> fda;
    } cases[] = {
        {"all unmeasured", {{item("a.txt"), "--"}, {item("b.txt"), "--"}}, {}, true, false, {false}},
        {"sizes", {{item("a.txt"), "1500"}, {item("b.txt"), "2500"}}, {}, true, true, {false}},
        {"unreadable, flag file empty",
         {{item("a.txt"), "1500"}, {item("b.txt"), "--"}},
         {{item("a.txt"), QVariantMap{{"fileStatus", false}}}},
         true,
         true,
         {true}},
        {"unreadable, flag file not empty",
         {{item("a.txt"), "1500"}, {item("b.txt"), "--"}},
         {{item("a.txt"), QVariantMap{{"fileStatus", false}}}},
         false,
         true,
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fdaShown.clear();
        writeSizes(c.sizes);
        write(ApplicationFile::NewLocalBackupsetSizePath, c.statuses);
        // Opening with WriteOnly empties the file, so closing it without a write gives the empty
        // flag file.
        QFile flag(file(ApplicationFile::LocalBackupsetSizeFlagPath));
        ASSERT_TRUE(flag.open(QIODevice::WriteOnly));
        if (!c.flagFileEmpty)
            flag.write("1");
        flag.close();
        view->readBackupSetFromFile();
        BackupSetTableModel *model = view->setTableModel();
        ASSERT_EQ(model->rowCount(), 2);
        EXPECT_EQ(view->mEstimatedLocalBackupSetSizeLabel()->isVisibleTo(view->view()), c.totalShown);
        if (c.totalShown)
            EXPECT_TRUE(view->mEstimatedLocalBackupSetSizeLabel()->text().startsWith("Total Size: "));
        else
            EXPECT_TRUE(view->mEstimatedLocalBackupSetSizeLabel()->text().isEmpty());
        EXPECT_EQ(fdaShown, c.fda);
        const bool unreadable = !c.statuses.isEmpty();
        // This follows the unreadable row alone: it is true in the last case too, where the flag
        // file holds the signal back.
        EXPECT_EQ(view->showFDAControls(), unreadable);
        for (int row = 0; row < 2; ++row) {
            const FileSystemNode *node = model->row(row);
            const QString size = model->cellText(row, BackupSetTableModel::SizeColumn);
            // The row is found by its path, so the check does not depend on the sort order. A
            // blank size and this colour mark the unreadable item; b.txt, merely unmeasured with
            // "--", still shows some text.
            if (unreadable && node->fullPath() == item("a.txt")) {
                EXPECT_TRUE(size.isEmpty());
                EXPECT_EQ(model->data(model->index(row, 0), Qt::ForegroundRole).value<QColor>(), QColor(239, 86, 88));
            } else {
                EXPECT_FALSE(size.isEmpty());
            }
        }
    }
}

// The interval is in milliseconds, so the timer fires every 6 s until stopTimer() ends it.
TEST_F(LocalSetTableTest, TheTimerRunsUntilSignOutStopsIt)
{
    view->startBackupSetTimer();
    EXPECT_TRUE(view->mTimer()->isActive());
    EXPECT_EQ(view->mTimer()->interval(), 6000);
    view->stopTimer();
    EXPECT_FALSE(view->mTimer()->isActive());
}

// Removals against the daemon stand-in: what is sent, what is asked, the
// refusals while a backup runs and while the set is locked.
TEST_F(LocalSetTableTest, RemovalAnnouncesAndRefuses)
{
    session.clicks.otherwise = {"Cancel"};
    view->setLocalBackupSetArray({item("a.txt"), item("b.txt"), item("Folder")});

    // The panel opens: "BackupSetChanged" at once, even when cancelled.
    view->deleteIndexes({0});
    ASSERT_TRUE(view->mFileListingPanel()->isVisible());
    EXPECT_EQ(view->mFilesPathsToBeDeleted(), QStringList{item("a.txt")});
    // Cancelling empties the chosen paths, but the announcement went out when the panel opened and
    // is not taken back; hence the count of 1 below.
    view->doNotDeleteSelectedItems();
    EXPECT_FALSE(view->mFileListingPanel()->isVisible());
    EXPECT_TRUE(view->mFilesPathsToBeDeleted().isEmpty());
    EXPECT_EQ(setChangedCount(), 1);
    EXPECT_TRUE(session.updatedChannels.contains("LocalBackupSet"));

    // "No" to remove all still announces the set.
    daemon.clearReceived();
    session.updatedChannels.clear();
    session.clicks.script = {"No"};
    view->removeAllItems();
    EXPECT_EQ(session.clicks.asked.last().message, "Are you sure you want to remove all item(s) from backup set ?");
    // The channel is updated even though nothing was removed, while the daemon gets no
    // "BackupSetChanged": that message belongs to the panel, which was not opened.
    EXPECT_EQ(session.updatedChannels, QStringList{"LocalBackupSet"});
    EXPECT_EQ(setChangedCount(), 0);

    // While a local backup runs: the refusal alone.
    daemon.clearReceived();
    view->setMBackupRunning(true);
    // Keeps the number of questions so far; the two refused calls must add exactly one message
    // each.
    const qsizetype asked = session.clicks.asked.size();
    // A row is selected so that the refusal is due to the running backup and not to an empty
    // selection.
    view->mLocalBackupSetTableView()->selectRow(0);
    view->removeSelectedItems();
    view->removeAllItems();
    ASSERT_EQ(session.clicks.asked.size(), asked + 2);
    EXPECT_TRUE(session.clicks.asked.last().message.startsWith("Local backup is in progress."));
    EXPECT_FALSE(view->mFileListingPanel()->isVisible());
    // The running state is cleared before the lock is tested, so the silence that follows is the
    // lock's doing.
    view->setMBackupRunning(false);

    // Locked: every edit is refused, silently.
    view->setIsChangeButtonLocked(true);
    view->removeSelectedItems();
    view->removeAllItems();
    view->deleteIndexes({0, 1});
    QMimeData drop;
    drop.setUrls({QUrl::fromLocalFile(item("b.txt"))});
    EXPECT_FALSE(view->validateDrop(&drop));
    EXPECT_FALSE(view->acceptDrop(&drop));
    view->changeBackupSet();
    // Still the same count as before the lock, so none of the calls above opened a message. The
    // tree window must stay closed too.
    EXPECT_EQ(session.clicks.asked.size(), asked + 2);
    EXPECT_FALSE(view->mFileListingPanel()->isVisible());
    EXPECT_EQ(setChangedCount(), 0);
    EXPECT_FALSE(view->localTreeViewController()->window()->isVisible());
}

// Delete puts a leftover copy of the set back with one rename first, then
// removes the chosen paths through the set's tree.
TEST_F(LocalSetTableTest, DeleteRestoresTheCopyThenRemoves)
{
    writeSavedSet({item("a.txt")});
    // The saved set has one path and the leftover copy three. With the copy put back first,
    // removing b.txt leaves Folder and a.txt; without that step Folder would be lost from the
    // result.
    write(ApplicationFile::TempLocalBackupsetPath, QVariantList{item("a.txt"), item("b.txt"), item("Folder")});
    view->refreshFileSystemTree();
    view->setLocalBackupSetArray({item("a.txt"), item("b.txt"), item("Folder")});
    view->deleteIndexes({1});
    view->deleteChosenItems();
    // The changes are written in the background, so the test waits up to 10 s for them before it
    // reads the files.
    ASSERT_TRUE(files().flush(10000));
    EXPECT_FALSE(QFileInfo::exists(file(ApplicationFile::TempLocalBackupsetPath)));
    QStringList set = platform::PropertyList::read(file(ApplicationFile::LocalBackupsetPath)).toStringList();
    // Sorting makes the comparison independent of the stored order; capitals come before small
    // letters, so Folder precedes a.txt.
    set.sort();
    EXPECT_EQ(set, (QStringList{item("Folder"), item("a.txt")}));
    EXPECT_EQ(setChangedCount(), 2) << "at the panel and after the removal";
}

// Used space: a size is shown and kept; every negative value is an error code.
TEST_F(LocalSetTableTest, UsedSpaceShowsSizesOnly)
{
    const QString usedFile = file(ApplicationFile::LocalDriveUsedSpace);
    view->FolderSizeCalculationDidFinishSuccessfullyWithOutput(nullptr, {{"fileSize", "4096"}});
    // The text is kept as it was shown, to compare with after the error codes.
    const QString shown = view->mSpaceUsed()->text();
    EXPECT_TRUE(shown.startsWith("Space used: ")) << shown.toStdString();
    QFile used(usedFile);
    ASSERT_TRUE(used.open(QIODevice::ReadOnly));
    EXPECT_EQ(used.readAll(), "4096");
    used.close();
    // A negative code must leave both the label and the stored 4096 as they were, or an error
    // would wipe out the last known size.
    for (const char *code : {"-1", "-4"}) {
        SCOPED_TRACE(code);
        view->FolderSizeCalculationDidFinishSuccessfullyWithOutput(nullptr, {{"fileSize", code}});
        EXPECT_EQ(view->mSpaceUsed()->text(), shown);
        ASSERT_TRUE(used.open(QIODevice::ReadOnly));
        EXPECT_EQ(used.readAll(), "4096");
        used.close();
    }
    // A failed calculation is handled differently from a negative code: the label drops to 0 bytes
    // instead of keeping the last size.
    view->FolderSizeCalculationDidFailWithError("no database", nullptr);
    EXPECT_EQ(view->mSpaceUsed()->text(), "Space used: 0 bytes");
}
