#include "RestoreRequestsFixture.h"
#include "WindowFit.h"

#include "restore/SearchRows.h"
#include "restore/SearchViewController.h"
#include "storage/operations/ZarnSearchController.h"
#include "storage/sqlcipher/LocalOVDatabaseWrapper.h"
#include "ui/OVNamedColors.h"
#include "ui/SwatchButton.h"

#include <QCheckBox>
#include <QProgressBar>
#include <QTableView>

#include <algorithm>

namespace {

// The first hidden names get a leading dot: fileNames(3, 1) gives /Mac/.f0.txt, /Mac/f1.txt and
// /Mac/f2.txt. They still count as delivered rows, which the paging test depends on.
QStringList fileNames(int count, int hidden = 0, const QString &prefix = QStringLiteral("f"))
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("/Mac/%1%2%3.txt").arg(i < hidden ? "." : "", prefix).arg(i);
    return names;
}

// FileType is left out when type is empty, so a row can also come without one, as in the legacy
// cases, where the slash at the end of the name marks the folder.
QVariantMap engineRow(const QString &name, const QString &size, const QString &type = QString())
{
    QVariantMap row{{"FileName", name}, {"FileSize", size}, {"FileModificationDate", "2024/01/15 10:00:00"},
                    {"VersionInfo", "2"}};
    if (!type.isEmpty())
        row.insert("FileType", type);
    return row;
}

} // namespace

TEST(SearchRowsTable, EngineRowsBecomeResultRows)
{
    struct Case {
        const char *name;
        QVariantMap row;
        SearchRows::Inputs in;
        QString path, size, date;
        bool isFile;
        qint64 bytes;
        QString device;
    };
    SearchRows::Inputs online;
    SearchRows::Inputs drive;
    drive.driveMode = true;
    SearchRows::Inputs dedupDrive = drive;
    dedupDrive.deduplicated = true;
    dedupDrive.nickName = "Laptop";
    SearchRows::Inputs legacy;
    legacy.storageService = false;
    // The root holds the sign-in name, and the converted path has the storage user name in its
    // place: /BackUp_nightly.alice@x/ with docs/a.txt becomes /BackUp_nightly.alice/docs/a.txt.
    legacy.legacyRoot = "/BackUp_nightly.alice@x/";
    legacy.signInName = "alice@x";
    legacy.storageUserName = "alice";
    QVariantMap withDevice = engineRow("/Mac/a.txt", "10", "F");
    withDevice.insert("mpcName", "Mac");
    withDevice.insert("folderID", "F1");
    withDevice.insert("encFilename", "enc");
    // Size texts count in thousands with two decimals: 2048 / 1000 gives 2.05 KB and 1536 gives
    // 1.54 KB. Type D alone does not make a folder, since a row that also has a size becomes a
    // file. Online and legacy dates are turned to month first, while drive dates pass through as
    // they came.
    const QList<Case> cases = {
        {"online folder", engineRow("/Mac/Docs/", "-", "D"), online, "/Mac/Docs/", "-", "01/15/2024 10:00:00", false, 0,
         ""},
        {"online D with a size is a file", engineRow("/Mac/x", "2048", "D"), online, "/Mac/x", "2.05 KB",
         "01/15/2024 10:00:00", true, 2048, ""},
        {"online file", engineRow("/Mac/a.txt", "1536", "F"), online, "/Mac/a.txt", "1.54 KB", "01/15/2024 10:00:00",
         true, 1536, ""},
        {"unreadable date",
         QVariantMap{{"FileName", "/b"}, {"FileSize", "1"}, {"FileModificationDate", "soon"}, {"VersionInfo", "2"}},
         online, "/b", "1 bytes", "", true, 1, ""},
        {"drive keeps its date", engineRow("/Mac/a.txt", "10", "F"), drive, "/Mac/a.txt", "10 bytes",
         "2024/01/15 10:00:00", true, 10, ""},
        {"drive device name", withDevice, drive, "/Mac/a.txt", "10 bytes", "2024/01/15 10:00:00", true, 10, "Mac"},
        {"deduplicated: the searched device", withDevice, dedupDrive, "/Mac/a.txt", "10 bytes",
         "2024/01/15 10:00:00", true, 10, "Laptop"},
        {"legacy file", engineRow("docs/a.txt", "100"), legacy, "/BackUp_nightly.alice/docs/a.txt", "100 bytes",
         "01/15/2024 10:00:00", true, 100, ""},
        {"legacy folder", engineRow("docs/", "0"), legacy, "/BackUp_nightly.alice/docs/", "0 bytes",
         "01/15/2024 10:00:00", false, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const FileSystemNode node = SearchRows::convert(c.row, c.in);
        EXPECT_EQ(node.fullPath(), c.path);
        EXPECT_EQ(node.fileSize(), c.size);
        EXPECT_EQ(node.modificationDate().toString(), c.date);
        EXPECT_EQ(node.isAFile(), c.isFile);
        EXPECT_EQ(node.fileVersion(), "2");
        EXPECT_EQ(SearchRows::byteSize(node), c.bytes);
        EXPECT_EQ(node.mpcName(), c.device);
        // The archived form keeps the byte size.
        EXPECT_EQ(SearchRows::byteSize(FileSystemNode::initWithCoder(node.encodeWithCoder())), c.bytes);
    }
    // The title joins the searched device's name with the last part of the path, so /Mac/a.txt
    // loses its /Mac.
    EXPECT_EQ(SearchRows::nameTitle(SearchRows::convert(withDevice, dedupDrive), true, "Laptop"), "Laptop/a.txt");
}

TEST(SearchRowsTable, SkippedRowsSizeEntriesAndCheckStates)
{
    // With the second argument true, dot files are let through, yet the .idxlist name stays out. A
    // plain file inside a hidden folder is kept, because the hidden part is not its own name.
    EXPECT_TRUE(SearchRows::isSkipped({{"FileName", "/Mac/.DS_Store"}}, false));
    EXPECT_FALSE(SearchRows::isSkipped({{"FileName", "/Mac/.DS_Store"}}, true));
    EXPECT_TRUE(SearchRows::isSkipped({{"FileName", "/TM/.__x.idxlist"}}, true));
    EXPECT_FALSE(SearchRows::isSkipped({{"FileName", "/Mac/.hidden/a.txt"}}, false));

    FileSystemNode folder("/Mac/Docs/", "-", "", false, "-");
    FileSystemNode file("/Mac/a.txt", "1 KB", "", true, "1");
    file.setMSize(1024);
    // With true, as for a drive, the slashes at both ends go: /Mac/Docs/ becomes Mac/Docs. With
    // false the path stays whole, and the size comes from mSize, not from the text 1 KB.
    EXPECT_EQ(SearchRows::sizeEntry(folder, true),
              (QVariantMap{{"FileName", "Mac/Docs"}, {"FileType", "Folder"}, {"fileSize", "0"}}));
    EXPECT_EQ(SearchRows::sizeEntry(file, false),
              (QVariantMap{{"FileName", "/Mac/a.txt"}, {"FileType", "File"}, {"fileSize", "1024"}}));
    // Stripping the slashes of the root would leave an empty name, so it stays as it is.
    FileSystemNode root("/", "-", "", false, "-");
    EXPECT_EQ(SearchRows::sizeEntry(root, true).value("FileName"), "/");

    QList<FileSystemNode> rows{folder, file};
    // No rows has to read as Off; a test for every row being checked would hold for an empty list
    // and wrongly give On.
    EXPECT_EQ(SearchRows::checkAllState({}), SearchRows::CheckAll::Off);
    EXPECT_EQ(SearchRows::checkAllState(rows), SearchRows::CheckAll::Off);
    rows[0].setCheckBoxState(1);
    EXPECT_EQ(SearchRows::checkAllState(rows), SearchRows::CheckAll::Mixed);
    rows[1].setCheckBoxState(1);
    EXPECT_EQ(SearchRows::checkAllState(rows), SearchRows::CheckAll::On);
}

// A checked row under a checked folder is left out whatever the order.
TEST(SearchRowsTable, OnlineSelectionDropsRowsUnderCheckedFolders)
{
    // The deep file stands before its folder, so a single pass that remembers folders as it meets
    // them would keep it. Docsier.txt begins with the text /Mac/Docs without being under it, so
    // the match has to end at a slash.
    QList<FileSystemNode> rows{FileSystemNode("/Mac/Docs/deep/x.txt", "", "", true, "1"),
                               FileSystemNode("/Mac/Docs", "-", "", false, "-"),
                               FileSystemNode("/Mac/Docs/a.txt", "", "", true, "1"),
                               FileSystemNode("/Mac/Docsier.txt", "", "", true, "1"),
                               FileSystemNode("/Mac/unchecked.txt", "", "", true, "1")};
    // The fifth row stays unchecked; no checked folder covers it, so its own state alone keeps it
    // out.
    for (int i = 0; i < 4; ++i)
        rows[i].setCheckBoxState(1);
    QStringList kept;
    for (const FileSystemNode &node : SearchRows::onlineRestoreSelection(rows))
        kept << node.fullPath();
    EXPECT_EQ(kept, (QStringList{"/Mac/Docs", "/Mac/Docsier.txt"}));
}

TEST(SearchRowsTable, SortKeysAndPageTexts)
{
    QList<FileSystemNode> rows{FileSystemNode("/b.txt", "2 KB", "01/02/2024 00:00:00", true, "2"),
                               FileSystemNode("/a/", "-", "01/03/2024 00:00:00", false, "-"),
                               FileSystemNode("/c.txt", "1 KB", "later", true, "10"),
                               FileSystemNode("/a.txt", "3 KB", "01/01/2024 00:00:00", true, "1")};
    const auto order = [&rows](const QString &key, bool ascending) {
        QList<FileSystemNode> sorted = rows;
        FileSystemNode::sortNodes(sorted, SearchRows::comparatorFor(key, ascending));
        QStringList paths;
        for (const FileSystemNode &node : sorted)
            paths << node.fullPath();
        return paths;
    };
    // Files come before folders, so /a/ is last although its path sorts before /b.txt.
    EXPECT_EQ(order("fullPath", true), (QStringList{"/a.txt", "/b.txt", "/c.txt", "/a/"}));
    EXPECT_EQ(order("Size", true).mid(0, 3), (QStringList{"/c.txt", "/b.txt", "/a.txt"}));
    // Versions compare as numbers, here downwards: 10, 2, 1. As text, 2 would come before 10.
    EXPECT_EQ(order("Version", false).mid(0, 3), (QStringList{"/c.txt", "/b.txt", "/a.txt"}));
    // The unreadable date keeps its place among the files.
    EXPECT_EQ(order("modificationDate", true).last(), "/a/");
    // Pages have 1000 places: page index 1 starts at 1 * 1000 + 1 = 1001, and 999 rows end at
    // 1999. A count of one takes the singular.
    EXPECT_EQ(SearchRows::pageCountText(1, 999), "Showing 1001 - 1999 items");
    EXPECT_EQ(SearchRows::pageCountText(0, 1), "Showing 1 - 1 item");
    EXPECT_EQ(SearchRows::foundText(3), "3 items found");
    for (const char *bad : {"2024/13/01 10:00:00", "2024/02/30 10:00:00", "2024/01/01 24:00:00", "2024-01-01 10:00:00"})
    {
        // Month 13, 30 February, hour 24 and dashes in place of slashes have to give no date, not
        // one rolled over to a neighbouring day.
        QVariantMap row = engineRow("/x", "1", "F");
        row.insert("FileModificationDate", QString::fromLatin1(bad));
        EXPECT_EQ(SearchRows::convert(row, {}).modificationDate().toString(), "") << bad;
    }
}

// The search view of a signed-in storage-service account, hooked to the
// restore view and the daemon stand-in.
class SearchViewTest : public RestoreRequests {
protected:
    void SetUp() override
    {
        RestoreRequests::SetUp();
        server.setReply(kCheck, WebServiceStandIn::Reply::ok(trusted(true)));
        search.setSession(&session);
        search.initializers();
        // Goes up at success, failure and cancel alike, so runSearch can wait for whichever comes.
        QObject::connect(&search, &SearchViewController::searchEnded, &context, [this] { ++searches; });
    }
    // Runs one step that asks the utility and waits for the search's end.
    template <typename Step>
    void runSearch(Step step)
    {
        // Read before the step, because a search may end while step() is still running; read
        // afterwards, that end would be missed and the wait would time out. The assertion leaves
        // just this helper, so the test goes on after a timeout.
        const int before = searches;
        step();
        ASSERT_TRUE(waitForCondition([&] { return searches > before; }));
    }
    ZarnSearchController *engine() { return search.zarnSearchController(); }
    int shownRows() const { return int(search.mSearchResult().size()); }
    // Delivers rows as the engine does and ends the search.
    void deliverRows(const QVariantList &rows)
    {
        search.searchDidReceiveDataWithObject(rows, engine());
        search.searchDidFinishSuccessfully(engine());
    }
    // The restore drive "Drive" mounted and chosen; answers its database's folder.
    QString useDriveDatabase()
    {
        // The drive is named to the file manager, added to the popup and present as a volume
        // before the database folder is looked up. A null text tells the caller that the folder
        // could not be made.
        bool changed = false;
        OVSupportFileManager::ovFileManager()->setLocalRestoreDestinationDriveIsChanged(env.mountRoot() + "/Drive",
                                                                                        &changed);
        view.selectLocalRestoreDevicePopup()->addItem("Drive");
        QDir().mkpath(platform::MountRoot::volumePath("Drive"));
        const QString folder = appFile(ApplicationFile::LDBLocalRestoreFolder);
        return QDir().mkpath(folder) ? folder : QString();
    }
    QVariantMap readPlist(int file) { return platform::PropertyList::read(appFile(file)).toMap(); }
    QVariantList readList(int file) { return platform::PropertyList::read(appFile(file)).toList(); }

    int searches = 0;
};

TEST_F(SearchViewTest, OnlinePagesCountSkippedRowsPerPageAndComeBackFromTheArchive)
{
    // Page 0: 1000 delivered, 3 hidden. Page 1: 999 delivered, 2 hidden
    // (on the old rule, 3 + 2 + 997 would have passed for a full page).
    zarn.script({ZarnStandIn::Run::printing({searchLines(fileNames(1000, 3), 0)}),
                 ZarnStandIn::Run::printing({searchLines(fileNames(999, 2, "g"), 1000)})});
    runSearch([&] { search.searchforPathWithRoot("*.txt", "/"); });
    // 1000 delivered less 3 hidden shows 997 rows. Whether to go on is decided by the delivered
    // count, 997 + 3 = 1000, a full page; the 997 shown would wrongly look like the last one.
    EXPECT_EQ(shownRows(), 997);
    EXPECT_TRUE(engine()->mSearchShouldContinue());
    EXPECT_TRUE(search.nextPageButton()->isEnabled());
    EXPECT_FALSE(search.previousPageButton()->isEnabled());
    EXPECT_EQ(search.mOutputLabel()->text(), "Showing 1 - 997 items");
    EXPECT_EQ(search.mBackupPathLabel()->text(), "[Location: Online Account]");

    search.toggleCheckBoxState(0);
    ASSERT_EQ(search.checkedItems().size(), 1);
    // The argument is a direction, 1 for forward and 0 for back, not a page number.
    runSearch([&] { search.NavigateContent(1); });
    EXPECT_TRUE(search.checkedItems().isEmpty()) << "a page change clears the checks";
    EXPECT_EQ(shownRows(), 997);
    EXPECT_EQ(search.skippedOnPage(), 2);
    // 997 shown and 2 skipped make 999, one short of a page, so there is nothing further to ask
    // for.
    EXPECT_FALSE(engine()->mSearchShouldContinue());
    EXPECT_FALSE(search.nextPageButton()->isEnabled());
    // The range starts from the page's place and ends with the shown rows: 1000 + 997 = 1997.
    EXPECT_EQ(search.mOutputLabel()->text(), "Showing 1001 - 1997 items");
    ASSERT_EQ(zarn.received().size(), 2);
    // The rows of the first run are numbered from 0, so 999 is the last one, and the second run
    // continues from it.
    EXPECT_TRUE(zarn.received().at(1).effectiveArguments().join(' ').contains("999"));

    // Back and forth through the archive: no further run.
    search.NavigateContent(0);
    EXPECT_EQ(engine()->mCurrentPageIndex(), 0);
    EXPECT_EQ(shownRows(), 997);
    // This row was checked before the page was left; it comes back from the archive without its
    // check.
    EXPECT_EQ(search.mSearchResult().first().checkBoxState(), 0);
    EXPECT_EQ(SearchRows::byteSize(search.mSearchResult().first()), 2048) << "archived rows keep their size";
    // Going back from the first page, like going forward from the last below, leaves the page and
    // its buttons as they are.
    search.NavigateContent(0);
    EXPECT_FALSE(search.previousPageButton()->isEnabled());
    EXPECT_EQ(search.mOutputLabel()->text(), "Showing 1 - 997 items");
    search.NavigateContent(1);
    EXPECT_EQ(engine()->mCurrentPageIndex(), 1);
    search.NavigateContent(1);
    EXPECT_EQ(engine()->mCurrentPageIndex(), 1);
    EXPECT_FALSE(search.nextPageButton()->isEnabled());
    EXPECT_EQ(zarn.received().size(), 2);
}

TEST_F(SearchViewTest, AnEmptyPageAfterAFullOneGoesBackAndAnEmptyFirstPageSaysSo)
{
    // Exactly 1000 rows look like a full page with more to come; that nothing follows shows when
    // the second run prints no row. The view then returns to page 0 and turns the next button off,
    // so the empty page cannot be asked for again.
    zarn.script({ZarnStandIn::Run::printing({searchLines(fileNames(1000), 0)}), ZarnStandIn::Run::printing({})});
    runSearch([&] { search.searchforPathWithRoot("*.txt", "/"); });
    runSearch([&] { search.NavigateContent(1); });
    EXPECT_EQ(engine()->mCurrentPageIndex(), 0);
    EXPECT_EQ(shownRows(), 1000);
    EXPECT_FALSE(search.nextPageButton()->isEnabled());
    search.NavigateContent(1);
    EXPECT_EQ(zarn.received().size(), 2) << "the last page asks nothing more";

    zarn.script({ZarnStandIn::Run::printing({})});
    runSearch([&] { search.searchforPathWithRoot("nothing", "/"); });
    EXPECT_EQ(shownRows(), 0);
    EXPECT_FALSE(search.nextPageButton()->isEnabled());
    EXPECT_FALSE(search.previousPageButton()->isEnabled());
    EXPECT_EQ(search.mOutputLabel()->text(), "Items not found");
    EXPECT_FALSE(search.itemsPlaceHolder()->isHidden());
    // An empty pattern starts nothing and keeps the rows.
    search.searchforPathWithRoot(QString(), "/");
    EXPECT_EQ(zarn.received().size(), 3);
}

// A search whose utility dies after some rows keeps them to choose from but
// never reads as a finished search: no count of what was found, the cause told.
TEST_F(SearchViewTest, ASearchCutShortSaysItDidNotFinishAndWhy)
{
    // The run prints three rows and then crashes, so the view already has rows when the failure
    // arrives.
    ZarnStandIn::Run cut = ZarnStandIn::Run::printing({searchLines(fileNames(3), 0)});
    cut.crash = true;
    zarn.script({cut});
    runSearch([&] { search.searchforPathWithRoot("*.txt", "/"); });
    const QString told = search.mOutputLabel()->text();
    // Just the fixed start is compared, as the reason comes from the failed run. The two checks
    // after it rule out the wordings of foundText and pageCountText.
    EXPECT_TRUE(told.startsWith("The search did not finish. Try again.\nReason: ")) << told.toStdString();
    EXPECT_FALSE(told.contains("found")) << told.toStdString();
    EXPECT_FALSE(told.contains("Showing")) << told.toStdString();
}

TEST_F(SearchViewTest, OnDeduplicatedAccountsTheLastRowTypeNamesTheNextRow)
{
    // The account changes after SetUp has already run initializers, so they are run again to take
    // up the new one.
    setUpTestAccount(TestAccount::Dedup);
    User::sharedUser()->setZarnUser(true);
    search.initializers();
    search.setMRestoreDeviceId("DEV");
    // 999 files and a folder fill a page of 1000. The folder is the last row, number 999, which is
    // why the next run has to continue with the folder argument --fld-rowid=999.
    QStringList names = fileNames(999);
    names << "/Mac/Docs/";
    zarn.script({ZarnStandIn::Run::printing({searchLines(names, 0)}), ZarnStandIn::Run::printing({searchLines({"/Mac/z.txt"}, 1000)})});
    runSearch([&] { search.searchforPathWithRoot("*", "/"); });
    runSearch([&] { search.NavigateContent(1); });
    const QStringList args = zarn.received().value(1).effectiveArguments();
    EXPECT_TRUE(args.contains("--fld-rowid=999")) << args.join(' ').toStdString();
    EXPECT_TRUE(args.contains("--device-id=DEV"));
}

TEST_F(SearchViewTest, FailureTextsAskForTheirOwnSteps)
{
    // Collects the requests in the order they are emitted; the text naming both an invalid device
    // and the encryption check must ask for two steps, devices first.
    QStringList asked;
    QObject::connect(&search, &SearchViewController::performLogOutOnAccountCancelRequested, &context,
                     [&] { asked << "cancelled"; });
    QObject::connect(&search, &SearchViewController::checkForDevicesRequested, &context, [&] { asked << "devices"; });
    QObject::connect(&search, &SearchViewController::performLogoutOnComputerDeleteRequested, &context,
                     [&] { asked << "removed"; });
    QObject::connect(&search, &SearchViewController::ShowAlertForEncryptionVerificationRequested, &context,
                     [&] { asked << "key"; });
    const QList<std::pair<QString, QStringList>> cases = {
        {"your account has been cancelled", {"cancelled"}},
        {"failed to get the device information", {"devices"}},
        {"Invalid device id; encryption verification failed", {"devices", "key"}},
        {"the device is deleted/removed", {"removed"}},
        {"network down", {}},
    };
    for (const auto &[text, expected] : cases) {
        SCOPED_TRACE(text.toStdString());
        asked.clear();
        // The label and the progress animation are set beforehand, so the checks below show that
        // the failure replaces the one and stops the other.
        search.DisplayMessage("kept");
        search.startAnimation();
        search.searchDidFailWithError(text, engine());
        EXPECT_EQ(asked, expected);
        EXPECT_TRUE(search.mContinuousProgress()->isHidden());
        // The search is told as one that did not finish, with its cause.
        EXPECT_EQ(search.mOutputLabel()->text(), "The search did not finish. Try again.\nReason: " + text);
    }
}

TEST_F(SearchViewTest, CancelEmptiesAndGoingBackKeepsRowsOnlyWhileARestoreRuns)
{
    zarn.script({ZarnStandIn::Run::hanging()});
    search.searchforPathWithRoot("*.txt", "/");
    // Waits until the utility has been started, so the cancel below meets a run in progress and
    // not one yet to begin.
    ASSERT_TRUE(waitForCondition([&] { return !zarn.received().isEmpty(); }));
    // The row is put in by hand, so that there is something for the cancel to empty.
    search.searchDidReceiveDataWithObject({engineRow("/Mac/a.txt", "1", "F")}, engine());
    runSearch([&] { search.cancelSearch(); });
    EXPECT_EQ(shownRows(), 0);
    EXPECT_TRUE(search.mContinuousProgress()->isHidden());

    deliverRows({engineRow("/Mac/a.txt", "1", "F")});
    search.toggleCheckBoxState(0);
    // The restore taken from the checked row is what holds the rows: going back keeps them while
    // it runs, and clears them once operationDidFinishSuccessfully has been called.
    search.DownloadButton();
    ASSERT_EQ(sent().size(), 1);
    search.DisplayRemoteView();
    EXPECT_EQ(shownRows(), 1) << "a restore from the search keeps its rows";
    search.operationDidFinishSuccessfully({});
    search.DisplayRemoteView();
    EXPECT_EQ(shownRows(), 0);
}

TEST_F(SearchViewTest, CheckBoxesSpareTheRootRow)
{
    deliverRows({engineRow("/", "-", "D"), engineRow("/Mac/a.txt", "1", "F"), engineRow("/Mac/b.txt", "1", "F")});
    // The root row's relative path is "/" too.
    ASSERT_EQ(search.mSearchResult().first().relativePath(), "/");
    search.toggleCheckBoxState(0);
    EXPECT_EQ(search.mSearchResult().first().checkBoxState(), 0);
    EXPECT_EQ(search.checkAllButtonState(), SearchRows::CheckAll::Off);
    search.toggleCheckBoxState(1);
    EXPECT_EQ(search.checkAllButtonState(), SearchRows::CheckAll::Mixed);
    EXPECT_EQ(search.checkAllButton()->checkState(), Qt::PartiallyChecked);
    // From Mixed a click checks the remaining rows and does not clear; the next click, with both
    // files checked, clears them. The root row is passed over and must not keep the button from
    // counting as fully checked.
    search.checkAllButton()->click();
    EXPECT_EQ(search.checkedItems(), (QSet<QString>{"/Mac/a.txt", "/Mac/b.txt"}));
    EXPECT_EQ(search.mSearchResult().first().checkBoxState(), 0);
    search.checkAllButton()->click();
    EXPECT_TRUE(search.checkedItems().isEmpty());
    EXPECT_EQ(search.checkAllButtonState(), SearchRows::CheckAll::Off);
}

TEST_F(SearchViewTest, SortingKeepsTheSelectedRowAndMenusFollowEachRow)
{
    QVariantMap single = engineRow("/Mac/one.txt", "1", "F");
    single.insert("VersionInfo", "1");
    // Before sorting, the rows are b.txt, a/, one.txt and the root. Sorted by path, files come
    // first and the folders follow: b.txt, one.txt, /, a/. The row numbers used below refer to
    // this order.
    deliverRows({engineRow("/Mac/b.txt", "2", "F"), engineRow("/Mac/a/", "-", "D"), single, engineRow("/", "-", "D")});
    search.selectRow(0);
    search.tableViewSortDescriptorsDidChange("fullPath", true);
    EXPECT_EQ(search.mSearchResult().at(search.selectedRow()).fullPath(), "/Mac/b.txt");
    EXPECT_EQ(search.mSearchResult().first().fullPath(), "/Mac/b.txt");
    EXPECT_EQ(search.mSearchResult().at(1).fullPath(), "/Mac/one.txt");

    EXPECT_FALSE(search.validateMenuItems(-1).restoreEnabled);
    EXPECT_TRUE(search.validateMenuItems(0).versionsEnabled);
    const SearchViewController::MenuState one = search.validateMenuItems(1);
    // One version leaves no history to show, so the item is disabled online and hidden in a drive
    // search.
    EXPECT_FALSE(one.versionsEnabled);
    EXPECT_TRUE(one.versionsVisible) << "online the item is shown, disabled";
    EXPECT_EQ(search.mSearchResult().at(2).fullPath(), "/");
    EXPECT_FALSE(search.validateMenuItems(2).deleteVisible) << "the root row";
    // Visibility is worked out anew from the row and the search mode, so the same rows answer
    // differently from here on.
    search.setIsLocalSearch(true);
    EXPECT_FALSE(search.validateMenuItems(1).versionsVisible);
    EXPECT_TRUE(search.validateMenuItems(0).versionsVisible) << "decided again for each row";
    EXPECT_FALSE(search.validateMenuItems(0).shareVisible);
}

TEST_F(SearchViewTest, OnlineRestoreNowWritesTheSetAndSendsKind4)
{
    deliverRows({engineRow("/Mac/Docs/a.txt", "100", "F"), engineRow("/Mac/Docs/", "-", "D"),
                 engineRow("/Mac/b.txt", "2048", "F"), engineRow("/Mac/c.txt", "5", "F")});
    // Rows 0 to 2 are checked, c.txt is not. The set must then hold two entries: Docs/ covers
    // a.txt, and c.txt was not asked for.
    for (int row : {0, 1, 2})
        search.toggleCheckBoxState(row);
    QList<bool> marked;
    QObject::connect(&search, &SearchViewController::setSearchInProgressRequested, &context,
                     [&marked](bool value) { marked << value; });
    search.DownloadButton();
    // The set maps a path to whether it is a file, so the folder has false.
    EXPECT_EQ(readPlist(ApplicationFile::RestoresetPath),
              (QVariantMap{{"/Mac/Docs/", false}, {"/Mac/b.txt", true}}));
    EXPECT_EQ(readList(ApplicationFile::RestoreSetSizePath),
              (QVariantList{QVariantMap{{"FileName", "/Mac/Docs/"}, {"FileType", "Folder"}, {"fileSize", "0"}},
                            QVariantMap{{"FileName", "/Mac/b.txt"}, {"FileType", "File"}, {"fileSize", "2048"}}}));
    const QList<QVariantMap> operations = sent();
    ASSERT_EQ(operations.size(), 1);
    EXPECT_EQ(operations.first().value("operationType").toInt(), 2);
    EXPECT_EQ(operations.first().value("operationDetailedType").toInt(), 4);
    EXPECT_TRUE(view.isSearchRestore());
    EXPECT_FALSE(search.mRestoreButton()->isEnabled());
    ASSERT_FALSE(marked.isEmpty());
    EXPECT_TRUE(marked.last());

    // The end gives Restore Now back and takes the panel away.
    search.showProgressView();
    EXPECT_TRUE(search.isProgressViewShown());
    search.operationDidFinishSuccessfully({});
    EXPECT_TRUE(search.mRestoreButton()->isEnabled());
    EXPECT_EQ(search.mRestoreButton()->toolTip(), "Restore files");
    EXPECT_FALSE(search.isProgressViewShown());
    EXPECT_FALSE(search.mRestoreButton()->isHidden());
}

TEST_F(SearchViewTest, RestoreRefusalsChangeNothing)
{
    deliverRows({engineRow("/Mac/a.txt", "1", "F")});
    QList<bool> marked;
    QObject::connect(&search, &SearchViewController::setSearchInProgressRequested, &context,
                     [&marked](bool value) { marked << value; });
    search.DownloadButton();
    EXPECT_EQ(session.clicks.messages().last(), "Please select a file that you wish to restore.");
    EXPECT_TRUE(search.mRestoreButton()->isEnabled());
    EXPECT_TRUE(marked.isEmpty()) << "nothing waits for a restore that was refused";

    search.toggleCheckBoxState(0);
    view.setIsRestoreRunning(true);
    search.DownloadButton();
    EXPECT_EQ(session.clicks.messages().last(),
              "Unable to proceed as another instance of the restore operation is underway.");
    EXPECT_EQ(session.titles.last(), "Restore in progress");
    view.setIsRestoreRunning(false);

    // A drive search whose source volume is gone, even with the backup destination present.
    search.setIsLocalSearch(true);
    // No folder is made for Gone under the mount root, which is how a volume counts as ejected
    // here.
    view.selectLocalRestoreDevicePopup()->addItem("Gone");
    QDir().mkpath(platform::MountRoot::volumePath("Backup"));
    bool changed = false;
    OVSupportFileManager::ovFileManager()->setDestinationDriveIsChanged(platform::MountRoot::volumePath("Backup"),
                                                                        &changed);
    search.DownloadFileMenu(0);
    EXPECT_EQ(session.clicks.messages().last(), "Unable to proceed as destination volume ejected.");
    search.searchforPathWithRoot("a*", "");
    EXPECT_EQ(session.clicks.messages().last(), "Unable to proceed as destination volume ejected.");
    EXPECT_TRUE(sent().isEmpty());
    // The refusals come before the restore set is written, so no file is left for a later
    // operation to pick up.
    EXPECT_FALSE(QFileInfo::exists(appFile(ApplicationFile::RestoresetPath)));
}

// A restore set the view cannot write sends nothing, from the menu and from
// Restore Now: the daemon would restore what the files held before.
TEST_F(SearchViewTest, ARestoreSetThatCannotBeWrittenSendsNothing)
{
    deliverRows({engineRow("/Mac/a.txt", "10", "F"), engineRow("/Mac/b.txt", "10", "F")});
    // A folder with something in it stands where the file should go, so the path can be neither
    // opened for writing nor replaced by a rename.
    ASSERT_TRUE(QDir().mkpath(appFile(ApplicationFile::RestoresetPath) + "/held"));
    search.DownloadFileMenu(0);
    search.toggleCheckBoxState(1);
    search.DownloadButton();
    EXPECT_TRUE(sent().isEmpty());
    // One message for the menu and one for the button; a failed write must not mark the view as
    // restoring or leave the button disabled.
    ASSERT_EQ(session.clicks.messages().size(), 2);
    for (const QString &message : session.clicks.messages())
        EXPECT_TRUE(message.startsWith("The restore was not started")) << message.toStdString();
    EXPECT_FALSE(view.isSearchRestore());
    EXPECT_TRUE(search.mRestoreButton()->isEnabled());
    EXPECT_TRUE(ends.isEmpty());
}

TEST_F(SearchViewTest, DriveRowRestoreWritesTheVolumesSetAndSendsKind11)
{
    view.selectLocalRestoreDevicePopup()->addItem("Drive");
    QDir().mkpath(platform::MountRoot::volumePath("Drive"));
    search.setIsLocalSearch(true);
    deliverRows({engineRow("/Mac/Docs/", "-", "D"), engineRow("/Mac/a.txt", "10", "F")});
    EXPECT_TRUE(search.checkAllButton()->isHidden());
    search.DownloadFileMenu(0);
    // A drive's set sits one level deeper than the online one, under the volume's name.
    EXPECT_EQ(readPlist(ApplicationFile::LocalRestoresetPath),
              (QVariantMap{{"Drive", QVariantMap{{"/Mac/Docs/", false}}}}));
    // The size list uses the drive form of sizeEntry, so /Mac/Docs/ is written as Mac/Docs.
    EXPECT_EQ(readList(ApplicationFile::LocalRestoreSetSizePath),
              (QVariantList{QVariantMap{{"FileName", "Mac/Docs"}, {"FileType", "Folder"}, {"fileSize", "0"}}}));
    const QList<QVariantMap> operations = sent();
    ASSERT_EQ(operations.size(), 1);
    EXPECT_EQ(operations.first().value("operationType").toInt(), 3);
    EXPECT_EQ(operations.first().value("operationDetailedType").toInt(), 11);
    EXPECT_TRUE(view.mIsLocalDiskRestore());
}

TEST_F(SearchViewTest, ASelectedVersionRowGoesToTheVersionTable)
{
    VersionViewController versions;
    search.setVersionView(&versions);
    search.setRemoteView(&view);
    deliverRows({engineRow("/Mac/a.txt", "1", "F")});
    // The printed line holds date, size and version number; the 2 in it is the number expected in
    // the operation data below.
    zarn.script({ZarnStandIn::Run::printing({"[2024/01/02 03:04:05][  1024][ 2]\n"})});
    search.ShowVersionHistory(0);
    ASSERT_TRUE(waitForCondition([&] { return versions.versionsArray().size() == 1; }));
    EXPECT_EQ(versions.versionFilePath(), "/Mac/a.txt");
    // A selected version row changes what DownloadFileMenu does: in place of the row's restore set
    // it sends the version's number and the file name, and the version view closes.
    versions.setSelectedVersionRow(0);
    search.DownloadFileMenu(0);
    // The version, not the row's restore set.
    const QList<QVariantMap> operations = sent();
    ASSERT_EQ(operations.size(), 1);
    EXPECT_EQ(operations.first().value("operationDetailedType").toInt(), 6);
    EXPECT_EQ(operations.first().value("operationData").toMap().value("versionForRestore").toInt(), 2);
    EXPECT_EQ(operations.first().value("operationData").toMap().value("versionRestoreFileName").toString(), "/Mac/a.txt");
    EXPECT_FALSE(search.isVersionViewShown());
}

// A drive search whose engine finds no drive ends, and says why.
TEST_F(SearchViewTest, ADriveSearchWithoutItsDriveIsNeverStuck)
{
    view.selectLocalRestoreDevicePopup()->addItem("Drive");
    // The volume exists, so the view does not refuse the search as it does for an ejected one.
    // useDriveDatabase is not called, so the engine has no drive to search and must itself end the
    // search with its error.
    QDir().mkpath(platform::MountRoot::volumePath("Drive"));
    search.setIsLocalSearch(true);
    runSearch([&] { search.searchforPathWithRoot("a*b", ""); });
    EXPECT_TRUE(search.mContinuousProgress()->isHidden());
    EXPECT_EQ(search.mOutputLabel()->text(), ZarnSearchController::kDriveMissingError);
}

// A drive search's answer, however large, is converted and ordered off the
// main thread and shown a page at a time: what comes in meanwhile (here a
// call posted when the first rows show) is served before the next page.
TEST_F(SearchViewTest, ALargeDriveAnswerIsShownAPageAtATime)
{
    const QString folder = useDriveDatabase();
    ASSERT_FALSE(folder.isEmpty());
    // The total, 7 * 500 = 3500, has to stay above kDrivePageRows, or the first page would already
    // be the whole answer and the check on paging would show nothing.
    constexpr int kFolders = 7;
    constexpr int kFilesEach = 500;
    {
        LocalOVDatabaseWrapper wrapper;
        ASSERT_TRUE(wrapper.initializeDatabaseAtPathMainDBNameListingCGIError(folder, "Alice", 1, nullptr));
        wrapper.initializeReIndex();
        // Written last folder first: the view orders them.
        for (int f = kFolders - 1; f >= 0; --f) {
            const QString parent = QStringLiteral("/Mac/Folder%1").arg(f);
            wrapper.addFolderToDatabase({{"FilePath", parent}, {"FileModificationTime", "05/01/2024 10:00:00"},
                                         {"FileSize", "1024"}});
            QVariantList files;
            for (int i = 0; i < kFilesEach; ++i)
                files << QVariantMap{{"FilePath", QStringLiteral("report-%1.txt").arg(i)},
                                     {"FileModificationTime", "05/01/2024 10:20:30"}, {"FileSize", "100"},
                                     {"VersionNumber", 1}, {"folderID", "F1"}, {"mpcName", "Mac"},
                                     {"encFilename", QStringLiteral("enc-%1").arg(i)}};
            wrapper.addFilesToDatabaseWithParent(files, parent);
        }
        wrapper.concludeReIndex();
        wrapper.closeDatabase();
    }
    search.setIsLocalSearch(true);
    // -1 means no rows yet and 0 that the call is posted; the call itself puts in the number of
    // rows shown. It is posted at the first insertion and not again, so it runs once the view
    // returns to the event loop. If the view inserted the whole answer in one go, it would see
    // 3500.
    qsizetype shownWhenServed = -1;
    QObject::connect(search.mTableView()->model(), &QAbstractItemModel::rowsInserted, &context, [&] {
        if (shownWhenServed >= 0)
            return;
        shownWhenServed = 0;
        QTimer::singleShot(0, &context, [&] { shownWhenServed = search.mSearchResult().size(); });
    });
    runSearch([&] { search.searchforPathWithRoot("report", ""); });
    // The folder rows do not match report, so the files alone make up the total.
    const qsizetype total = kFolders * kFilesEach;
    EXPECT_EQ(shownRows(), total);
    EXPECT_EQ(shownWhenServed, SearchRows::kDrivePageRows);
    EXPECT_EQ(search.mOutputLabel()->text(), SearchRows::foundText(total));
    // Ordered by their folder, whatever order the drive gave.
    QStringList parents;
    // A parent is added whenever it differs from the row before, so a folder whose rows were split
    // up would appear twice and make more than 7 entries.
    for (const FileSystemNode &node : search.mSearchResult()) {
        const QString parent = node.fullPath().section(QLatin1Char('/'), 0, -2);
        if (parents.isEmpty() || parents.last() != parent)
            parents << parent;
    }
    EXPECT_EQ(parents.size(), kFolders) << parents.join(' ').toStdString();
    EXPECT_TRUE(std::is_sorted(parents.cbegin(), parents.cend()));
}

// A drive search over the restore drive's database: the typed pattern is
// passed on, only "*" is a wildcard, and the rows come by parent folder.
TEST_F(SearchViewTest, DriveSearchesMatchTheTypedPatternInTheDatabase)
{
    const QString folder = useDriveDatabase();
    ASSERT_FALSE(folder.isEmpty());
    {
        LocalOVDatabaseWrapper wrapper;
        ASSERT_TRUE(wrapper.initializeDatabaseAtPathMainDBNameListingCGIError(folder, "Alice", 1, nullptr));
        wrapper.initializeReIndex();
        // Zed is written before Docs, so the order expected below comes from sorting and not from
        // insertion.
        for (const char *parent : {"/Mac/Zed", "/Mac/Docs"}) {
            wrapper.addFolderToDatabase({{"FilePath", parent}, {"FileModificationTime", "05/01/2024 10:00:00"},
                                         {"FileSize", "1024"}});
            QVariantList files;
            for (const char *name : {"alpha-b.txt", "100%.doc", "r_port.txt", "report.txt"})
                files << QVariantMap{{"FilePath", name}, {"FileModificationTime", "05/01/2024 10:20:30"},
                                     {"FileSize", "100"}, {"VersionNumber", 1}, {"folderID", "F1"},
                                     {"mpcName", "Mac"}, {"encFilename", QString("enc-") + name}};
            wrapper.addFilesToDatabaseWithParent(files, parent);
        }
        wrapper.concludeReIndex();
        wrapper.closeDatabase();
    }
    search.setIsLocalSearch(true);
    search.hideVersionColumnForLocalSearch();
    // The pattern matches anywhere in the name: a*b finds alpha-b.txt despite the ending. If _
    // stood for one character, r_p would also find report.txt, which is in both folders.
    const QList<std::pair<QString, QStringList>> cases = {
        {"a*b", {"/Mac/Docs/alpha-b.txt", "/Mac/Zed/alpha-b.txt"}},
        {"100%", {"/Mac/Docs/100%.doc", "/Mac/Zed/100%.doc"}},
        {"r_p", {"/Mac/Docs/r_port.txt", "/Mac/Zed/r_port.txt"}},
    };
    for (const auto &[pattern, expected] : cases) {
        SCOPED_TRACE(pattern.toStdString());
        runSearch([&] { search.searchforPathWithRoot(pattern, ""); });
        QStringList files;
        // Just the files are compared; a folder row in the answer would not fail the test.
        for (const FileSystemNode &node : search.mSearchResult())
            if (node.isAFile())
                files << node.fullPath();
        EXPECT_EQ(files, expected);
        EXPECT_TRUE(search.checkAllButton()->isHidden());
        EXPECT_TRUE(search.mContinuousProgress()->isHidden());
    }
    // The destination's database is not the one searched: a drive that
    // holds none still searches the restore drive.
    EXPECT_FALSE(search.mIsDBConnectionFailed());
}

// A legacy account searches with the rsync dry run and never pages.
TEST_F(SearchViewTest, LegacySearchesListRowsUnderTheRoot)
{
    const QString standIn = env.root() + "/rsync-standin";
    QDir().mkpath(standIn);
    qputenv("ORVANE_RSYNC_STANDIN_DIR", QFile::encodeName(standIn));
    env.setKey("SearchRefFilePath", env.home() + "/.orvane/SearchRef");
    env.setKey("ExecuterPathZarn", QStringLiteral(ORVANE_STANDINS_DIR "/orvane-rsync-search-standin"));
    QFile out(standIn + "/stdout.txt");
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("<item fname=\"Docs/report.txt\" size=\" 12 \" mod_time=\"2024/01/02 03:04:05\" perm=\"-rw-r--r--\" "
              "restype=\"F\"/>\n<item fname=\"Docs/other.pdf\" size=\"1\" mod_time=\"2024/01/02 03:04:05\" "
              "perm=\"-rw-r--r--\" restype=\"F\"/>\n");
    out.close();
    // The account is made a legacy one first and initializers runs again after it, so the view
    // takes up the change; page buttons and location text are then gone.
    User *user = User::sharedUser();
    user->setZarnUser(false);
    user->setLoggedUserName("ann");
    user->setZarnServerIP("legacy.example");
    search.initializers();
    runSearch([&] { search.searchforPathWithRoot("*report*", "/"); });
    // Cleared before the assertions, since a failed ASSERT leaves the test and the variable would
    // stay set for the tests after it.
    qunsetenv("ORVANE_RSYNC_STANDIN_DIR");
    ASSERT_EQ(search.mSearchResult().size(), 1);
    EXPECT_EQ(search.mSearchResult().first().fullPath(), "/Docs/report.txt");
    EXPECT_EQ(search.mOutputLabel()->text(), "1 item found");
    EXPECT_TRUE(search.itemsPlaceHolder()->isHidden());
    EXPECT_TRUE(search.nextPageButton()->parentWidget()->isHidden());
    EXPECT_EQ(search.mBackupPathLabel()->text(), "");
}

// The look: Restore Now on the primary fills with a white title, the
// buttons with their images (drawn when the bundle has none), the
// appearance's background; a theme change and each showing of the view put
// back what was changed.
TEST_F(SearchViewTest, LookTakesTheNamedColoursAndImages)
{
    auto *restore = qobject_cast<SwatchButton *>(search.mRestoreButton());
    ASSERT_TRUE(restore);
    const QColor primary = OVNamedColors::color("PrimaryButtonsColor");
    EXPECT_EQ(restore->imageColor(), primary);
    EXPECT_EQ(restore->alternateImageColor(), OVNamedColors::color("PrimaryAlternateButtonsColor"));
    EXPECT_EQ(restore->titleColor(), QColor(Qt::white));
    EXPECT_EQ(restore->text(), "Restore Now");
    struct Case {
        QPushButton *button;
        const char *image;
    };
    for (const Case &c : {Case{search.mBackButton(), "trash_bck_arrow"}, Case{search.mSearchShareButton(), "share_icon_light"},
                          Case{search.mSearchDeleteButton(), "delete_icon"}}) {
        EXPECT_EQ(c.button->property("imageName").toString(), c.image);
        EXPECT_FALSE(c.button->icon().isNull()) << c.image;
    }
    EXPECT_EQ(SearchViewController::backgroundColor(false), QColor(Qt::white));
    EXPECT_EQ(SearchViewController::backgroundColor(true), QColor::fromRgbF(0.106f, 0.106f, 0.106f));
    EXPECT_EQ(search.view()->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_TRUE(search.view()->autoFillBackground());

    // Red swatches and the disabled share button are changes a theme switch must undo:
    // themeChanged sets the colours again and enables the button.
    restore->setSwatches(Qt::red, Qt::red);
    search.mSearchShareButton()->setEnabled(false);
    search.themeChanged();
    EXPECT_EQ(restore->imageColor(), primary);
    EXPECT_TRUE(search.mSearchShareButton()->isEnabled());

    restore->setSwatches(Qt::red, Qt::red);
    search.view()->show();
    EXPECT_EQ(restore->imageColor(), primary);
    search.view()->hide();
}

// The search view with a second page, a drive search, no result and a
// running restore, rendered offscreen (scripts/screenshot-restore).
TEST_F(SearchViewTest, SearchViewRendersOffscreen)
{
    QTemporaryDir scratch;
    // Without the variable the pictures go to a temporary folder that is removed at the end of the
    // test; with it they stay in the named folder.
    const QString keep = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR");
    const QString folder = keep.isEmpty() ? scratch.path() : keep;
    QDir().mkpath(folder);
    QWidget *shown = search.view();
    shown->resize(820, 520);
    shown->show();
    // Pending events are handled first, so the picture shows the finished layout. The ASSERT
    // leaves just the lambda, so later pictures are still tried.
    const auto save = [&](const char *name) {
        QCoreApplication::processEvents();
        const QImage picture = shown->grab().toImage();
        ASSERT_FALSE(picture.isNull());
        EXPECT_TRUE(picture.save(QDir(folder).filePath(QString::fromLatin1(name))));
        EXPECT_EQ(WindowFit::misdrawnRows(shown).join(QLatin1Char('\n')).toStdString(), "") << name;
    };

    zarn.script({ZarnStandIn::Run::printing({searchLines(fileNames(1000), 0)}),
                 ZarnStandIn::Run::printing({searchLines(fileNames(12, 0, "report-"), 1000)})});
    runSearch([&] { search.searchforPathWithRoot("*", "/"); });
    runSearch([&] { search.NavigateContent(1); });
    search.toggleCheckBoxState(1);
    save("search-online-page-2.png");

    zarn.script({ZarnStandIn::Run::printing({})});
    runSearch([&] { search.searchforPathWithRoot("nothing", "/"); });
    save("search-items-not-found.png");

    view.selectLocalRestoreDevicePopup()->addItem("Drive");
    QDir().mkpath(platform::MountRoot::volumePath("Drive"));
    search.setIsLocalSearch(true);
    search.hideVersionColumnForLocalSearch();
    deliverRows({engineRow("/Mac/Docs/", "-", "D"), engineRow("/Mac/Docs/a.txt", "10", "F"),
                 engineRow("/Mac/Docs/b.txt", "4096", "F")});
    save("search-drive.png");

    // Starts a restore from the row's menu, then shows the panel and sets a percentage by hand, so
    // the picture has a fixed state.
    search.DownloadFileMenu(1);
    search.showProgressView();
    progress.setPercentage("42");
    save("search-restore-running.png");
}
