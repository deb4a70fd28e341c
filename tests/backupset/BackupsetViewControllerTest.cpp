/*
 * Drives the backup set table end to end: a case writes numbered list files, has the
 * BackupsetViewController read them, then checks the rows, the totals label and the messages the
 * daemon receives. File 20 holds the set, 80 the sizes, 82 the counted records, 83 their order and
 * 127 the access results. Plain mode builds rows through readBackupSetFromFile; after enumerated()
 * they come from checkForFileCountAndSize. The files have to be written before either call, and a
 * save made by the table has to be flushed before file 20 is read back.
 */
#include "SetTableTestSupport.h"
#include "foundation/system/HCUtilityProcesses.h"

#include "../foundation_widgets/ScreenshotFolder.h"
#include "WindowFit.h"

#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include <thread>

namespace {

// Cases look at the model's cell text and the totals label, not at the controller's internals, so
// they check what the user would see.
class BackupSetTable : public SetTableTest {
protected:
    // The base fixture goes first because the views, session and backup used here belong to it.
    // The table gets its session before the backup starts to listen to it.
    void SetUp() override
    {
        SetTableTest::SetUp();
        table = new BackupsetViewController(&views);
        table->setSession(&session);
        backup.listen(table);
    }
    // The texts come in row order, so comparing a whole column also checks the sorting.
    QStringList column(int column) const
    {
        QStringList out;
        for (int row = 0; row < table->model().rowCount(); ++row)
            out << table->model().cellText(row, column);
        return out;
    }
    QStringList paths() const { return column(BackupSetTableModel::FilenameColumn); }
    // Gives -1 for a path that is not shown; a caller that uses the result as an index has to be
    // sure the row is there.
    int rowOf(const QString &path) const { return static_cast<int>(paths().indexOf(path)); }
    QString totals() const { return backup.totalBackupSize.text(); }
    bool totalsShown() const { return !backup.totalBackupSize.isHidden(); }
    // The set on disk and in the tree, with its size list.
    void haveSet(const QStringList &set, const QVariantMap &sizes)
    {
        // The tree loads the set from disk, so the set file comes first. The sizes have to be in
        // place before the table reads, because the rows and the total are built from them in that
        // read.
        writeSet(20, set);
        tree.loadDataFromDisk();
        write(80, sizes);
        table->readBackupSetFromFile();
    }

    BackupsetViewController *table = nullptr;
};

TEST_F(BackupSetTable, SignedOutShowsTheHomeFoldersUnderTheStartupVolume)
{
    // An empty user name is what makes this the signed-out state; the rows then come from the home
    // folder and not from a saved set.
    OVSupportFileManager::ovFileManager()->setOrvaneUserName(QLatin1String(""));
    const QString home = QDir::homePath();
    // The home path is absolute, so the expected rows are plain joins: the volume's path, then the
    // home path, then the folder name.
    const QString prefix = platform::StartupVolume::path();
    table->readBackupSetFromFile();
    EXPECT_EQ(paths(), (QStringList{prefix + home + "/Desktop", prefix + home + "/Music", prefix + home + "/Documents",
                                    prefix + home + "/Pictures"}));
    // With no size list written, the four rows show the mark for an unmeasured size.
    EXPECT_EQ(column(1), QStringList(4, "--"));

    // The mail folder is listed once it exists: the first read gave four rows, the second gives a
    // fifth at index 4.
    QDir().mkpath(home + "/Library/Mail");
    table->readBackupSetFromFile();
    EXPECT_EQ(paths().value(4), prefix + home + "/Library/Mail");
    EXPECT_EQ(paths().size(), 5);
}

// Tells a rebuild from a tick that did nothing by planting a row whose path is not in the set. If
// the stale row is still there, the table was left alone; if the set's paths are back, it was
// rebuilt.
TEST_F(BackupSetTable, TimerTicksRebuildOnlyForAFreshSizeListOrAVanishedPath)
{
    const QString docs = make("Docs");
    haveSet({docs}, {{docs, "1500"}});
    const QString stale = "/stale/row";
    const QDateTime old = QDateTime::currentDateTime().addSecs(-60);
    // ReadWrite opens the file without truncating it, so its age changes and its content stays. A
    // failed assert in here leaves the lambda, not the test.
    auto ageSizeList = [&] {
        QFile sizes(file(80));
        ASSERT_TRUE(sizes.open(QIODevice::ReadWrite));
        ASSERT_TRUE(sizes.setFileTime(old, QFileDevice::FileModificationTime));
    };

    // Fresh size list: a tick rebuilds.
    table->setBackupSetArray({FileSystemNode(stale, {}, {}, false, "--")});
    table->UpdateBackupSetSize(true);
    EXPECT_EQ(paths(), QStringList{docs});

    // Untouched for a minute with every path present: a tick changes nothing,
    // a direct call rebuilds.
    ageSizeList();
    table->setBackupSetArray({FileSystemNode(stale, {}, {}, false, "--")});
    table->UpdateBackupSetSize(true);
    EXPECT_EQ(paths(), QStringList{stale});
    // The age of the size list matters to the tick but not to this call, which reads the set and
    // replaces the planted row at once.
    table->readBackupSetFromFile();
    EXPECT_EQ(paths(), QStringList{docs});

    // A path of the set vanished: the tick rebuilds.
    const QString gone = missing("old");
    writeSet(20, {docs, gone});
    write(80, QVariantMap{{docs, "1500"}, {gone, "10"}});
    // Writing the sizes has just made the list fresh again. Without ageing it once more the tick
    // would rebuild for that reason, and the vanished path would prove nothing.
    ageSizeList();
    table->setBackupSetArray({FileSystemNode(stale, {}, {}, false, "--")});
    table->UpdateBackupSetSize(true);
    // Two rows, the present folder and the vanished path, have replaced the single planted one: a
    // path that is gone keeps its row.
    EXPECT_EQ(paths().size(), 2);
}

// A set file that cannot be read lists nothing, but the saved set is still
// there: the table says that, not that nothing is chosen. A set that reads
// empty says nothing is chosen.
TEST_F(BackupSetTable, AnUnreadableSetIsSaidWhereTheRowsWouldBe)
{
    // The view is asked for before its label, and the assert below stops the case before a null
    // label could be used.
    table->view();
    QLabel *notice = table->mDefaultLabel();
    ASSERT_NE(notice, nullptr);
    // The text ends inside a string element, so it cannot parse as a property list. That differs
    // from a valid list with no entries, which is tested further down.
    const QByteArray cut = "<?xml version=\"1.0\"?><plist><array><string>cut off";
    {
        // The inner scope closes the file, and so flushes the bytes, before the table reads it.
        QFile set(file(20));
        ASSERT_TRUE(set.open(QIODevice::WriteOnly | QIODevice::Truncate));
        set.write(cut);
    }
    table->readBackupSetFromFile();
    EXPECT_TRUE(paths().isEmpty());
    EXPECT_FALSE(notice->isHidden());
    EXPECT_EQ(notice->text(),
              "The backup set could not be read. It is left as it is until you choose what to back up.");
    // Reading the broken file must not write anything back: the bytes have to be the same as
    // before, as the notice promises.
    QFile set(file(20));
    ASSERT_TRUE(set.open(QIODevice::ReadOnly));
    EXPECT_EQ(set.readAll(), cut);
    set.close();

    // This file parses and holds an empty array, so the same label changes to the other text.
    writeSet(20, {});
    table->readBackupSetFromFile();
    EXPECT_FALSE(notice->isHidden());
    EXPECT_EQ(notice->text(), "No files or folders are selected for backup.");
}

TEST_F(BackupSetTable, MissingPathsSayWhatWasThereInBothModes)
{
    // Four paths that are not on disk and differ in what the records know: one was a file, one a
    // folder, one has a record without "IsFile", and one has no record at all.
    const QString file = missing("a.txt"), folder = missing("folder"), unknown = missing("unknown"),
                  bare = missing("bare");
    const QVariantMap dedup{{file, QVariantMap{{"IsFile", "1"}}},
                            {folder, QVariantMap{{"IsFile", "0"}}},
                            {bare, QVariantMap{{"fileCount", 3}}}};
    // The same path can be worded differently in the two modes: "normal" is expected in column 1
    // after a plain read, "counted" in column 2 once the rows come from the counted records.
    struct Case {
        QString path;
        QString normal;
        QString counted;
    };
    const QList<Case> cases{{file, "File is missing", "File is missing"},
                            {folder, "Folder is missing", "Folder is missing"},
                            {bare, "File/Folder is missing", "Folder is missing"},
                            {unknown, "File/Folder is missing", "Folder is missing"}};
    QStringList set;
    QVariantMap sizes, order;
    for (const Case &c : cases) {
        set << c.path;
        sizes.insert(c.path, "--");
        // The key is the map's size before the insert, so the paths get "0" to "3" in the order of
        // the cases.
        order.insert(QString::number(order.size()), c.path);
    }
    writeSet(20, set);
    write(82, dedup);
    write(83, order);
    write(80, sizes);

    table->readBackupSetFromFile();
    for (const Case &c : cases) {
        const int row = paths().indexOf(c.path);
        // Stops here if the row is absent, since at(-1) on the backup set below would be out of
        // range.
        ASSERT_NE(row, -1);
        EXPECT_EQ(table->model().cellText(row, 1), c.normal) << c.path.toStdString();
        // For a missing path the date field carries the notice text instead of a date, and the row
        // does not count as a file even when the record says it was one.
        EXPECT_EQ(table->backupSet().at(row).modificationDate().toString(), c.normal);
        EXPECT_FALSE(table->backupSet().at(row).isAFile());
    }

    enumerated();
    table->checkForFileCountAndSize();
    // An assert and not an expectation: the loop below uses the row number as the index into the
    // cases, which holds only if both have the same order.
    ASSERT_EQ(paths(), set);
    for (int row = 0; row < cases.size(); ++row) {
        EXPECT_EQ(table->model().cellText(row, 2), cases.at(row).counted) << cases.at(row).path.toStdString();
        // In counted mode the notice stands in the count column, so the size cell must be blank
        // and not repeat it.
        EXPECT_EQ(table->model().cellText(row, 1), QString());
    }
}

TEST_F(BackupSetTable, TotalsAddStoredSizesAndHideAtZero)
{
    const QString a = make("A"), b = make("b.txt", "x"), c = make("C"), outside = make("Outside");
    // 1500 + 2500 = 4000 bytes, shown as 4.00 KB, so a KB is 1000 bytes here. The "--" of the
    // unmeasured folder adds nothing, and the 999 of the path outside the set must stay out: with
    // it the total would read 5.00 KB.
    haveSet({a, b, c}, {{a, "1500"}, {b, "2500"}, {c, "--"}, {outside, "999"}});
    EXPECT_TRUE(totalsShown());
    EXPECT_EQ(totals(), "Total Size: 4.00 KB");
    // Folders first; the unmeasured folder shows "--".
    EXPECT_EQ(paths(), (QStringList{a, c, b}));
    EXPECT_EQ(column(1), (QStringList{"1.50 KB", "--", "2.50 KB"}));
    // The size list lost the key that is not in the set.
    const QStringList kept = dictionary(80).keys();
    // Compared as sets because what counts is which keys are left, not their order.
    EXPECT_EQ(QSet<QString>(kept.cbegin(), kept.cend()), (QSet<QString>{a, b, c}));

    // With no measured size the sum is zero; the label is then hidden and its text cleared, so no
    // old total is left behind.
    write(80, QVariantMap{{a, "--"}, {b, "--"}, {c, "--"}});
    table->readBackupSetFromFile();
    EXPECT_FALSE(totalsShown());
    EXPECT_EQ(totals(), QString());

    writeSet(20, {});
    table->readBackupSetFromFile();
    EXPECT_EQ(table->model().rowCount(), 0);
    // The pruning of the size list also holds at its limit: with an empty set no key belongs to
    // it, and the file ends up empty.
    EXPECT_TRUE(dictionary(80).isEmpty());
}

TEST_F(BackupSetTable, TheTotalsTextIsInTheCLocale)
{
    // Takes a copy of the current default before it is changed; built any later, it would hold the
    // German one.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German));
    const QString a = make("A");
    haveSet({a}, {{a, "1234567"}});
    // The default locale is process-wide, so it is put back before the check and later cases do
    // not run in German.
    QLocale::setDefault(before);
    // 1234567 bytes come to 1.23 MB with a point; formatted in the German default the number would
    // have a comma.
    EXPECT_EQ(totals(), "Total Size: 1.23 MB");
}

TEST_F(BackupSetTable, CountedRowsFollowTheOrderListAndShowScanningOnce)
{
    enumerated();
    const QString a = make("A"), b = make("B"), c = make("c.txt", "x"), d = make("D"), removed = make("Removed");
    writeSet(20, {a, b, c, d});
    // The records cover the possible states: counted, a folder without a count, a file without a
    // count, counted without "IsFile", and one for a path that is no longer in the set.
    write(82, QVariantMap{{a, QVariantMap{{"fileSize", "1000"}, {"fileCount", 1}, {"IsFile", "0"}}},
                          {b, QVariantMap{{"IsFile", "0"}}},
                          {c, QVariantMap{{"IsFile", "1"}}},
                          {d, QVariantMap{{"fileSize", "2000"}, {"fileCount", 2}}},
                          {removed, QVariantMap{{"fileSize", "5"}}}});
    // A gap at 1, an index beyond the size list, and the removed path.
    write(83, QVariantMap{{"0", a}, {"2", b}, {"3", c}, {"4", removed}, {"10", d}});

    // The indexes sort as numbers: 0, 2, 3, 10 gives a, b, c, d. Sorted as text, "10" would come
    // before "2" and put d in second place. The gap at 1 and the removed path leave no empty row.
    table->checkForFileCountAndSize();
    EXPECT_EQ(paths(), (QStringList{a, b, c, d}));
    // Of the two rows without a count, b says "Scanning..." and c stays blank.
    EXPECT_EQ(column(2), (QStringList{"1 File", "Scanning...", "", "2 Files"}));
    EXPECT_EQ(column(1), (QStringList{"1.00 KB", "", "", "2.00 KB"}));
    // Rows without a count keep the backup marked as enumerating; the mark goes once all four
    // records below have one.
    EXPECT_TRUE(backup.enumerationInProgress);
    // The record of a path outside the set is removed from the file too, not just skipped in the
    // table.
    EXPECT_FALSE(dictionary(82).contains(removed));

    write(82, QVariantMap{{a, QVariantMap{{"fileSize", "1"}, {"fileCount", 1}}},
                          {b, QVariantMap{{"fileSize", "1"}, {"fileCount", 1}}},
                          {c, QVariantMap{{"fileSize", "1"}, {"fileCount", 1}}},
                          {d, QVariantMap{{"fileSize", "1"}, {"fileCount", 1}}}});
    table->checkForFileCountAndSize();
    EXPECT_FALSE(backup.enumerationInProgress);
    EXPECT_EQ(column(2), QStringList(4, "1 File"));
}

TEST_F(BackupSetTable, DaemonTotalsArriveFromAnyThreadInEnumeratedModeOnly)
{
    // Joining the thread guarantees the call was made, and processing events lets anything it
    // queued run. An empty label then means the totals were dropped, not that they are still on
    // their way.
    std::thread([this] { table->updateFileCount({{"fileCount", 1}, {"fileSize", "0 bytes"}}); }).join();
    QCoreApplication::processEvents();
    EXPECT_EQ(totals(), QString());

    enumerated();
    // Hidden on purpose, so that the check further down proves the update shows the label again.
    backup.totalBackupSize.hide();
    std::thread([this] { table->updateFileCount({{"fileCount", 1}, {"fileSize", "0 bytes"}}); }).join();
    ASSERT_TRUE(waitForCondition([this] { return !totals().isEmpty(); }));
    // The daemon's "0 bytes" is rewritten as "0.00 bytes", while "2.00 KB" below passes unchanged.
    // One file takes the singular, three the plural.
    EXPECT_EQ(totals(), "Total: 1 File / 0.00 bytes");
    EXPECT_TRUE(totalsShown());
    table->updateFileCount({{"fileCount", 3}, {"fileSize", "2.00 KB"}});
    ASSERT_TRUE(waitForCondition([this] { return totals() == "Total: 3 Files / 2.00 KB"; }));
}

TEST_F(BackupSetTable, AnUnreadableRowIsRedAndAsksForFullDiskAccess)
{
    session.state().flags.isFDAControlsSupported = true;
    const QString ok = make("Ok"), locked = make("Locked");
    // Has to be written before haveSet, whose last step already builds the rows from it.
    write(127, QVariantMap{{locked, QVariantMap{{"fileStatus", false}}}, {ok, QVariantMap{{"fileStatus", true}}}});
    haveSet({ok, locked}, {{ok, "10"}, {locked, "20"}});
    const int row = paths().indexOf(locked);
    ASSERT_NE(row, -1);
    // The size list says 20 for the locked folder, but a row that cannot be read shows no size.
    EXPECT_EQ(table->model().cellText(row, 1), QString());
    EXPECT_EQ(table->model().data(table->model().index(row, 0), Qt::ForegroundRole).value<QColor>(), QColor(239, 86, 88));
    // An invalid value leaves the colour to the view, so a readable row keeps the normal text
    // colour.
    EXPECT_FALSE(table->model().data(table->model().index(paths().indexOf(ok), 0), Qt::ForegroundRole).isValid());
    EXPECT_TRUE(table->showFDAControls());
    EXPECT_EQ(backup.fda.last(), true);

    // Deduplicated: the daemon's list says so; nothing is passed while it counts.
    enumerated();
    writeSet(20, {ok, locked});
    write(82, QVariantMap{{locked, QVariantMap{{"fileSize", "1"}, {"fileCount", 1}, {"fileStatus", false}}},
                          {ok, QVariantMap{{"fileSize", "1"}, {"fileCount", 1}}}});
    write(83, QVariantMap{{"0", ok}, {"1", locked}});
    // Forgets what the plain mode passed on, so the list compared at the end holds just what this
    // one call passes: a single true.
    backup.fda.clear();
    table->checkForFileCountAndSize();
    // The locked folder has a count of 1 in its record, yet its cell stays blank because the
    // record's "fileStatus" is false.
    EXPECT_EQ(column(2), (QStringList{"1 File", ""}));
    EXPECT_EQ(backup.fda, QList<bool>{true});
}

// --- Removal ---

class BackupSetRemoval : public BackupSetTable {
protected:
    // The messages sent while the set is put in place are cleared last, so the cases count only
    // what their own steps send.
    void SetUp() override
    {
        BackupSetTable::SetUp();
        linkDaemon();
        a = make("A");
        b = make("B");
        haveSet({a, b}, {{a, "1"}, {b, "2"}});
        daemon.clearReceived();
    }
    QString a, b;
};

// Removal takes two steps: deleteIndexes collects the paths and opens the panel, deleteChosenItems
// changes the set. The daemon hears of both.
TEST_F(BackupSetRemoval, ConfirmingUnticksTheRowsAndTellsTheDaemonTwice)
{
    table->deleteIndexes(QList<int>{rowOf(a)});
    ASSERT_TRUE(table->mFileListingPanel()->isVisible());
    EXPECT_EQ(table->theTextView()->toPlainText(), a);
    ASSERT_TRUE(daemon.waitForMessages(1));
    EXPECT_EQ(daemon.received().first().value("data").toMap(),
              (QVariantMap{{"Profile", HCUtility::currentConsoleUserName()}, {"UserName", "Alice"}, {"ChangeType", "Online"}}));
    // Just one message so far: the RemoteManage message is not sent by opening the panel.
    EXPECT_EQ(receivedUpToSentinel(), QStringList{"BackupSetChanged:Online"});

    table->deleteChosenItems();
    EXPECT_FALSE(table->mFileListingPanel()->isVisible());
    // The set file is written asynchronously, so reading it before the flush could still show the
    // old content.
    ASSERT_TRUE(session.files().flush(kEventWaitMs));
    EXPECT_EQ(array(20), QStringList{b});
    EXPECT_TRUE(table->mFilesPathsToBeDeleted().isEmpty());
    const QStringList sent = receivedUpToSentinel();
    EXPECT_EQ(sent.first(), "BackupSetChanged:Online");
    EXPECT_TRUE(sent.contains("RemoteManage:OnlineBackupSet"));
}

TEST_F(BackupSetRemoval, CancellingSendsOnlyTheFirstNotice)
{
    table->deleteIndexes(QList<int>{0, 1});
    table->doNotDeleteSelectedItems();
    EXPECT_FALSE(table->mFileListingPanel()->isVisible());
    // Cancelling adds no second BackupSetChanged, but the RemoteManage message goes out all the
    // same, and the set file keeps both paths.
    EXPECT_EQ(receivedUpToSentinel(), (QStringList{"BackupSetChanged:Online", "RemoteManage:OnlineBackupSet"}));
    EXPECT_EQ(array(20).size(), 2);
}

TEST_F(BackupSetRemoval, APathWithALineBreakIsRemovedWhole)
{
    // The name is "one", a line break, then the name of folder b. Taken apart by lines, the path
    // would turn into a cut-off path and a plain "B", and the removal would miss its target.
    const QString odd = make("one\n" + b.section('/', -1));
    haveSet({a, b, odd}, {{a, "1"}, {b, "2"}, {odd, "3"}});
    table->deleteIndexes(QList<int>{rowOf(odd)});
    EXPECT_EQ(table->mFilesPathsToBeDeleted(), QStringList{odd});
    table->deleteChosenItems();
    ASSERT_TRUE(session.files().flush(kEventWaitMs));
    EXPECT_EQ(array(20).size(), 2);
    EXPECT_TRUE(array(20).contains(a));
    EXPECT_TRUE(array(20).contains(b));
}

TEST_F(BackupSetRemoval, RemoveAllAsksFirstAndEmptiesTheSet)
{
    // The scripted answer stands for the click in the question box: "No" has to leave both paths
    // in the file, "Yes" empties it.
    session.clicks.script = {"No"};
    table->deleteAllItems();
    EXPECT_EQ(array(20).size(), 2);
    session.clicks.script = {"Yes"};
    table->deleteAllItems();
    EXPECT_EQ(session.clicks.messages().last(), "Are you sure you want to remove all item(s) from backup set ?");
    ASSERT_TRUE(session.files().flush(kEventWaitMs));
    EXPECT_TRUE(array(20).isEmpty());
    EXPECT_TRUE(table->isTimerActive());
    const QStringList sent = receivedUpToSentinel();
    // The refused attempt sent no notice: of the two calls, one BackupSetChanged is left, and the
    // RemoteManage message comes last.
    EXPECT_EQ(sent.count("BackupSetChanged:Online"), 1);
    EXPECT_EQ(sent.last(), "RemoteManage:OnlineBackupSet");
}

TEST_F(BackupSetRemoval, RunningBackupOrLockRefusesEdits)
{
    backup.running = true;
    table->deleteIndexes(QList<int>{0});
    table->deleteAllItems();
    // Two refused edits give two equal messages, one for each way of removing.
    EXPECT_EQ(session.clicks.messages(), QStringList(2, "Online backup is in progress. To modify backupset, please stop current "
                                             "backup operation or wait until it is completed."));
    backup.running = false;
    backup.changeButtonLocked = true;
    table->deleteIndexes(QList<int>{0});
    // The lock is tested with the backup no longer running, so it has to refuse by itself: no path
    // is collected for removal.
    EXPECT_TRUE(table->mFilesPathsToBeDeleted().isEmpty());
    EXPECT_TRUE(receivedUpToSentinel().isEmpty());
    EXPECT_EQ(array(20).size(), 2);
}

TEST_F(BackupSetRemoval, EnumeratedModeAsksTheBackupViewToEnumerate)
{
    enumerated();
    table->deleteIndexes(QList<int>{rowOf(a)});
    table->deleteChosenItems();
    ASSERT_TRUE(session.files().flush(kEventWaitMs));
    EXPECT_EQ(array(20), QStringList{b});
    // In counted mode the changed set goes to the backup view, which is told to enumerate with
    // enumNow set; the daemon gets no BackupSetChanged for it.
    EXPECT_EQ(backup.calls, QStringList{"enumerate"});
    EXPECT_TRUE(backup.enumNow);
    EXPECT_FALSE(receivedUpToSentinel().contains("BackupSetChanged:Online"));
}

TEST_F(BackupSetRemoval, DuringARunningBackupTheRestartQuestionDecides)
{
    enumerated();
    backup.anyRunning = true;
    session.clicks.script = {"No"};
    table->deleteIndexes(QList<int>{rowOf(a)});
    table->deleteChosenItems();
    EXPECT_EQ(session.clicks.messages().last(), "Backupset content is changed during ongoing backup operation. Do you like to "
                                     "restart backup with existing change?");
    EXPECT_EQ(array(20).size(), 2);
    // A refusal has to leave the path in the tree's saved set as well as in the file, or the two
    // would disagree about the set. The tree knows it under its tree path, hence the conversion.
    EXPECT_TRUE(tree.mController().savedSetContains(platform::StartupVolume::treePath(a)));
    EXPECT_TRUE(backup.calls.isEmpty());

    // A continuous job goes ahead without asking.
    backup.continuous = true;
    // The number of questions so far; if it is the same after the second removal, nothing was
    // asked.
    const qsizetype asked = session.clicks.asked.size();
    table->deleteIndexes(QList<int>{rowOf(a)});
    table->deleteChosenItems();
    EXPECT_EQ(session.clicks.asked.size(), asked);
    ASSERT_TRUE(session.files().flush(kEventWaitMs));
    EXPECT_EQ(array(20), QStringList{b});
}

TEST_F(BackupSetRemoval, DeleteOperationCarriesEveryRowUnlessABackupMustEnumerate)
{
    enumerated();
    write(82, QVariantMap{{a, QVariantMap{{"fileSize", "1"}, {"fileCount", 1}}}, {b, QVariantMap{{"fileSize", "1"}, {"fileCount", 1}}}});
    write(83, QVariantMap{{"0", a}, {"1", b}});
    // Builds the rows from the two files first, because the message below lists the table's rows.
    table->checkForFileCountAndSize();
    table->forStartEnumerationForFiles();
    ASSERT_TRUE(daemon.waitForMessages(1));
    const QVariantMap message = daemon.received().last();
    EXPECT_EQ(message.value("type"), "DeleteOperation");
    EXPECT_EQ(message.value("data").toMap(), (QVariantMap{{"Profile", HCUtility::currentConsoleUserName()},
                                                           {"UserName", "Alice"},
                                                           {"BackupsetType", "Online"},
                                                           {"Delete", QVariantList{a, b}}}));
    // Emptied so that the last check sees only what the second call sends.
    daemon.clearReceived();

    // With both flags set the same call takes the other way: the backup view enumerates and no
    // DeleteOperation reaches the daemon.
    backup.enumNow = true;
    backup.anyRunning = true;
    table->forStartEnumerationForFiles();
    EXPECT_EQ(backup.calls, QStringList{"enumerate"});
    EXPECT_TRUE(receivedUpToSentinel().isEmpty());
}

// --- Drops and the menu ---

TEST_F(BackupSetTable, DropsOfFilesGoToTheOnlineTreeOnlyWhileDraggingIsOn)
{
    const QString x = make("x.txt", "1"), y = make("Y");
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(x), QUrl::fromLocalFile(y)});
    QMimeData text;
    text.setText("not a file");
    QMimeData web;
    // Has a URL like the file drop, but not one of a local file, so checking for URLs alone would
    // let it through.
    web.setUrls({QUrl("https://example.com/a")});

    // Refused even for files while the backup has no split view to say whether dragging is on.
    EXPECT_FALSE(table->validateDrop(&files));
    OVSplitView split;
    backup.split = &split;
    split.setShouldDrag(false);
    EXPECT_FALSE(table->validateDrop(&files));
    split.setShouldDrag(true);
    EXPECT_TRUE(table->validateDrop(&files));
    EXPECT_FALSE(table->validateDrop(&text));

    EXPECT_FALSE(table->acceptDrop(&text));
    EXPECT_FALSE(table->acceptDrop(&web));
    EXPECT_TRUE(array(20).isEmpty());
    EXPECT_TRUE(table->acceptDrop(&files));
    // A drop saves off the main thread.
    ASSERT_TRUE(session.files().flush(kEventWaitMs));
    const QStringList saved = array(20);
    // Compared as a set: the drop has to save both paths, in whatever order.
    EXPECT_EQ(QSet<QString>(saved.cbegin(), saved.cend()), (QSet<QString>{x, y}));
    EXPECT_EQ(paths().size(), 2);
}

// Each opening of the menu decides again: one opening with no row selected
// does not switch "Selective Archive Cleanup" off for good.
TEST_F(BackupSetTable, EachOpeningOfTheMenuDecidesSelectiveCleanupAgain)
{
    const QString a = make("A"), b = make("b.txt", "1");
    haveSet({a, b}, {{a, "5"}, {b, "7"}});
    table->setTableMenu();
    QMenu *menu = table->tableViewMenu();
    // The enum value is used as the position in the menu; the text check below catches an entry
    // that has moved.
    QAction *selective = menu->actions().at(BackupsetViewController::SelectiveCleanupItem);
    ASSERT_EQ(selective->text(), QStringLiteral("Selective Archive Cleanup"));

    table->mBackupsetTableView()->clearSelection();
    // Emitting the signal runs the decision an opening makes without putting a popup on the
    // screen.
    emit menu->aboutToShow();
    EXPECT_FALSE(selective->isEnabled());

    table->mBackupsetTableView()->selectRow(paths().indexOf(b));
    emit menu->aboutToShow();
    EXPECT_TRUE(selective->isEnabled());

    // While the daemon counts a running backup's set it waits; the next
    // opening after the backup offers it again.
    bool running = true;
    // The query holds a reference to the local flag, so changing the flag is enough for the next
    // opening to see the backup end.
    session.state().setBackupRunningQuery([&running] { return running; });
    enumerated();
    emit menu->aboutToShow();
    EXPECT_FALSE(selective->isEnabled());
    running = false;
    emit menu->aboutToShow();
    EXPECT_TRUE(selective->isEnabled());
}

TEST_F(BackupSetTable, MenuNeedsASelectionAndTheLockDisablesRemoval)
{
    const QString a = make("A"), b = make("b.txt", "1");
    haveSet({a, b}, {{a, "5"}, {b, "7"}});
    table->setTableMenu();
    const QList<QAction *> items = table->tableViewMenu()->actions();
    // The entry stays in the menu as a hidden action, so the positions of the others still match
    // the enum.
    EXPECT_FALSE(items.at(BackupsetViewController::ViewExcludeItem)->isVisible());
    EXPECT_TRUE(items.at(BackupsetViewController::SelectiveCleanupItem)->isVisible());
    EXPECT_FALSE(table->validateMenuItem(BackupsetViewController::RemoveSelectedItem));

    table->mBackupsetTableView()->selectRow(paths().indexOf(b));
    EXPECT_TRUE(table->validateMenuItem(BackupsetViewController::RemoveSelectedItem));
    EXPECT_TRUE(items.at(BackupsetViewController::RemoveAllItem)->isEnabled());
    backup.changeButtonLocked = true;
    // The return value and the action's state are two things: with a row selected the call still
    // returns true, while the lock shows in the disabled action.
    EXPECT_TRUE(table->validateMenuItem(BackupsetViewController::RemoveSelectedItem));
    EXPECT_FALSE(items.at(BackupsetViewController::RemoveSelectedItem)->isEnabled());

    table->SelectiveArchieveCleanup();
    // The value says whether the path is a folder, so the file b maps to false. The cleanup gets
    // the selected row alone; getBackupSetContents gives both rows.
    EXPECT_EQ(backup.cleanup, (QVariantMap{{b, false}}));
    EXPECT_EQ(table->getBackupSetContents(), (QVariantMap{{a, true}, {b, false}}));
}

TEST_F(BackupSetTable, SortingBySizeKeepsFoldersFirstAndTheSelection)
{
    const QString small = make("Small"), big = make("Big"), file = make("f.txt", "1");
    // The file is the largest of the three, so a plain sort by size, descending, would put it
    // first. It must stay below both folders in either direction.
    haveSet({small, big, file}, {{small, "10"}, {big, "5000"}, {file, "99999"}});
    table->view();
    table->tableViewSortDescriptorsDidChange("fileVersion", false);
    EXPECT_EQ(paths(), (QStringList{big, small, file}));
    table->mBackupsetTableView()->selectRow(1);
    table->tableViewSortDescriptorsDidChange("fileVersion", true);
    EXPECT_EQ(paths(), (QStringList{small, big, file}));
    // Row 1 was the small folder; after the reversed sort it stands at row 0, so the selection
    // follows the path and not the row number.
    EXPECT_EQ(table->mBackupsetTableView()->selectedRowIndexes(), QList<int>{0});
}

TEST_F(BackupSetTable, RendersOffscreen)
{
    session.state().flags.isFDAControlsSupported = true;
    const QString docs = make("Documents"), photos = make("Photos"), notes = make("notes.txt", "hello"),
                  gone = missing("Old Projects");
    // Together with the sizes below this puts four kinds of row in one picture: a measured folder,
    // one that cannot be read, a file and a missing path.
    write(127, QVariantMap{{photos, QVariantMap{{"fileStatus", false}}}});
    haveSet({docs, photos, notes, gone}, {{docs, "1534000"}, {photos, "--"}, {notes, "5"}, {gone, "--"}});
    QWidget *widget = table->view();
    widget->resize(640, 260);
    widget->show();
    const ScreenshotFolder folder;
    const QImage image = widget->grab().toImage();
    EXPECT_FALSE(image.isNull());
    ASSERT_TRUE(image.save(folder.filePath("backupset-table.png"), "PNG"));
    // The rows reported as misdrawn are joined into one text, so a failure prints them instead of
    // just a count.
    EXPECT_EQ(WindowFit::misdrawnRows(widget).join(QLatin1Char('\n')).toStdString(), "");
}

} // namespace
