/*
 * Checks the table of network and external drive paths: how its rows and sizes follow the set
 * files, when a timer tick refreshes the online rows, and what removing rows does. The network
 * rows come from file 21 with sizes in file 81, and the same controller also reads the online set
 * from files 20 and 80. Tests write these files, trigger a read, a tick or a removal, then look at
 * the rows, the files and the requests recorded by the backup tab.
 */
#include "SetTableTestSupport.h"

#include "backupset/NetworkDriveBackupSetViewController.h"

#include "../foundation_widgets/ScreenshotFolder.h"
#include "WindowFit.h"

namespace {

class NetworkDriveTable : public SetTableTest {
protected:
    void SetUp() override
    {
        SetTableTest::SetUp();
        table = new NetworkDriveBackupSetViewController(&views);
        table->setSession(&session);
        // Connected before the first read, so that no request of the table is missed.
        backup.listen(table);
    }
    // Cells come back in row order, so the index of a path in column 0 also finds its size in
    // column 1.
    QStringList column(int column)
    {
        QStringList out;
        for (int row = 0; row < table->networkModel().rowCount(); ++row)
            out << table->networkModel().cellText(row, column);
        return out;
    }
    // A deduplicated account whose daemon does not count the set.
    void dedupWithoutEnumeration()
    {
        HCUtility::setUserTypeWithDedupState(true);
        write(5, QVariantMap{{"EnumerationStatus", "0"}});
    }

    NetworkDriveBackupSetViewController *table = nullptr;
};

TEST_F(NetworkDriveTable, RowsFollowTheirFilesOutsideEnumeratedModeToo)
{
    const QString share = make("Share"), doc = make("share.txt", "12"), gone = missing("Old"),
                  locked = make("Locked");
    writeSet(21, {share, doc, gone, locked});
    // Dropped has a size but is not in file 21. Reading the set must remove its entry, which takes
    // file 81 from five entries to four.
    write(81, QVariantMap{{share, "--"}, {doc, "--"}, {gone, "--"}, {locked, "--"}, {make("Dropped"), "7"}});
    write(127, QVariantMap{{locked, QVariantMap{{"fileStatus", false}}}});
    backup.totalBackupSizeMappedDrive.hide();

    table->readBackupSetFromFile();
    const QStringList paths = column(0);
    // The order of the rows is left open, so paths are compared as a set and the later checks look
    // rows up by path.
    EXPECT_EQ(QSet<QString>(paths.cbegin(), paths.cend()), (QSet<QString>{share, doc, gone, locked}));
    EXPECT_EQ(column(1).at(paths.indexOf(gone)), "File/Folder is missing");
    EXPECT_EQ(column(1).at(paths.indexOf(share)), "--");
    EXPECT_EQ(dictionary(81).size(), 4);
    // Shown even at zero; its visibility is the pane's.
    EXPECT_EQ(backup.totalBackupSizeMappedDrive.text(), "Total Size: 0 bytes");
    EXPECT_TRUE(backup.totalBackupSizeMappedDrive.isHidden());
    EXPECT_TRUE(table->showFDAControls());
    EXPECT_EQ(backup.fda.last(), true);

    write(81, QVariantMap{{share, "1500"}, {doc, "2500"}});
    table->readBackupSetFromFile();
    // 1500 and 2500 make 4000 bytes, shown as 4.00 KB, so a KB is 1000 bytes here. The two paths
    // left out of file 81 add nothing to the total.
    EXPECT_EQ(backup.totalBackupSizeMappedDrive.text(), "Total Size: 4.00 KB");
}

TEST_F(NetworkDriveTable, AZeroOnlineTotalHidesTheLabelButKeepsItsText)
{
    const QString a = make("A");
    writeSet(20, {a});
    // A size of "--" adds nothing, which brings the online total to zero.
    write(80, QVariantMap{{a, "--"}});
    backup.totalBackupSize.setText("Total Size: 1.00 KB");
    backup.totalBackupSize.show();
    table->readBackupSetFromFile();
    EXPECT_TRUE(backup.totalBackupSize.isHidden());
    EXPECT_EQ(backup.totalBackupSize.text(), "Total Size: 1.00 KB");
    EXPECT_TRUE(table->backupSet().first().canBackup());
}

// Unlike the online table, a tick leaves the online rows it keeps while the
// size list is stale even when a path of the set vanished.
TEST_F(NetworkDriveTable, TimerTicksRebuildTheOnlineRowsOnlyForAFreshSizeList)
{
    const QString docs = make("Docs"), gone = missing("old"), stale = "/stale/row";
    writeSet(20, {docs, gone});
    write(80, QVariantMap{{docs, "1500"}, {gone, "10"}});
    auto shown = [this] {
        QStringList out;
        for (const FileSystemNode &row : table->backupSet())
            out << row.fullPath();
        return out;
    };

    // This row is in none of the files, so its disappearance proves that the rows were rebuilt.
    table->setBackupSetArray({FileSystemNode(stale, {}, {}, false, "--")});
    // File 80 was written a moment ago and counts as fresh, so the tick replaces the planted row
    // with the two paths of file 20.
    table->UpdateBackupSetSize(true);
    EXPECT_EQ(shown().size(), 2);

    QFile sizes(file(80));
    ASSERT_TRUE(sizes.open(QIODevice::ReadWrite));
    // Moving the time back 60 seconds makes the list stale without waiting. Qt can set a file time
    // only while the file is open.
    ASSERT_TRUE(sizes.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    sizes.close();
    table->setBackupSetArray({FileSystemNode(stale, {}, {}, false, "--")});
    table->UpdateBackupSetSize(true);
    EXPECT_EQ(shown(), QStringList{stale});
    // A direct read does not depend on the age of the size list, so both rows return.
    table->readBackupSetFromFile();
    EXPECT_EQ(shown().size(), 2);
}

class NetworkDriveRemoval : public NetworkDriveTable {
protected:
    void SetUp() override
    {
        NetworkDriveTable::SetUp();
        dedupWithoutEnumeration();
        linkDaemon();
        one = make("One");
        two = make("Two");
        writeSet(21, {one, two});
        write(81, QVariantMap{{one, "1"}, {two, "2"}});
        // The table reaches this tree through the backup tab, so the tree is loaded with the same
        // set before any row is removed.
        tree.loadDataFromDisk();
        table->readBackupSetFromFile();
        daemon.clearReceived();
    }
    // Gives -1 for a path the table does not show.
    int rowOf(const QString &path) { return static_cast<int>(column(0).indexOf(path)); }
    QString one, two;
};

TEST_F(NetworkDriveRemoval, RemovingSomeRowsOnlyReloadsAndTellsNoChange)
{
    // Removal takes two steps: the rows are named first, then deleteChosenItems() takes them out.
    // File 21 is written in the background, hence the flush before reading it.
    table->deleteIndexes(QList<int>{rowOf(one)});
    table->deleteChosenItems();
    ASSERT_TRUE(session.files().flush(5000));
    EXPECT_EQ(array(21), QStringList{two});
    EXPECT_FALSE(backup.calls.contains("setMainUI"));
    EXPECT_EQ(receivedUpToSentinel(), (QStringList{"RemoteManage:OnlineBackupSet"}));
}

TEST_F(NetworkDriveRemoval, EmptyingTheTableRebuildsTheContainer)
{
    // Emptying the table asks for confirmation, and a question without a scripted answer is
    // declined, which would leave the rows in place.
    session.clicks.script = {"Yes"};
    table->deleteAllItems();
    ASSERT_TRUE(session.files().flush(5000));
    EXPECT_TRUE(array(21).isEmpty());
    EXPECT_TRUE(table->networkDriveArray().isEmpty());
    EXPECT_TRUE(backup.calls.contains("setMainUI"));
    EXPECT_FALSE(receivedUpToSentinel().contains("BackupSetChanged:Online"));
}

TEST_F(NetworkDriveRemoval, ARunningNetworkDriveBackupRefusesEdits)
{
    backup.networkDriveRunning = true;
    table->deleteIndexes(QList<int>{0});
    table->deleteAllItems();
    // Each of the two attempts must be refused with its own notice, so the same text is expected
    // twice.
    EXPECT_EQ(session.clicks.messages(), QStringList(2, "Network and External drive backup is in progress. To modify backupset, "
                                             "please stop current backup operation or wait until it is completed.\n"));
    EXPECT_EQ(array(21).size(), 2);
}

TEST_F(NetworkDriveTable, TheMenuOffersOnlyRemoval)
{
    table->setTableMenu();
    const QList<QAction *> items = table->tableViewMenu()->actions();
    // Items are checked by position, so adding or moving a menu action means changing these
    // indexes.
    EXPECT_TRUE(items.at(0)->isVisible());
    EXPECT_TRUE(items.at(1)->isVisible());
    EXPECT_FALSE(items.at(2)->isVisible());
    EXPECT_FALSE(items.at(3)->isVisible());
}

TEST_F(NetworkDriveTable, RendersOffscreen)
{
    const QString share = make("NAS Share"), drive = make("External/Photos"), gone = missing("Old Drive");
    writeSet(21, {share, drive, gone});
    // One row with a size, one still without and one whose path is missing, to have the different
    // size cells in a single picture.
    write(81, QVariantMap{{share, "2048000"}, {drive, "--"}, {gone, "--"}});
    QWidget *widget = table->view();
    table->readBackupSetFromFile();
    // No surrounding window does this here, so the test calls it before showing the widget.
    table->viewWillAppear();
    widget->resize(640, 220);
    widget->show();
    const ScreenshotFolder folder;
    const QImage image = widget->grab().toImage();
    EXPECT_FALSE(image.isNull());
    ASSERT_TRUE(image.save(folder.filePath("network-drive-backupset-table.png"), "PNG"));
    EXPECT_EQ(WindowFit::misdrawnRows(widget).join(QLatin1Char('\n')).toStdString(), "");
}

} // namespace
