/*
 * Checks that ticking items in the restore tree keeps three things in step: the restore-set
 * property list, its companion size list and the panel of chosen files. The fixture answers the
 * browse requests with canned XML, so a test first lists the tree, then toggles nodes by path and
 * reads back the files the view wrote. The panel tests run the other way: removing a row unchecks
 * its node, and the files follow. Two tests call RestoreSetFiles directly, without a tree, for the
 * renaming of nightly paths and the clearing of one drive's entries.
 */
#include "RestoreTestSupport.h"

#include "restore/RestoreSetFiles.h"
#include "session/AccountFiles.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QTableView>

#include <sys/stat.h>

namespace {

const QString kBrowse = QStringLiteral("/sc/zarn/browseFolder");

QVariant readPlist(const QString &path)
{
    return platform::PropertyList::read(path);
}

// Gives the permission bits alone, without the file type. A path that cannot be examined gives -1,
// so a missing file cannot pass for one with mode 0644.
int modeOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

} // namespace

class RestoreSet : public RestoreViewTest {
protected:
    // Lists the root (Docs, a.txt) and Docs (b.txt, c.txt) into the tree.
    void listTree()
    {
        // The replies are used in order: the first answers the root listing that initializers()
        // starts, the second the listing of Docs. Listing Docs before the root would put the wrong
        // names under it.
        server.setReplies(kBrowse, {WebServiceStandIn::Reply::ok(
                                        R"(<?xml version="1.0"?><tree message="SUCCESS">)"
                                        R"(<item resname="Docs" ver="1" size="0" restype="0" lmd="2024/01/15 10:00:00"/>)"
                                        R"(<item resname="a.txt" ver="4" size="12" restype="1" lmd="2024/01/15 10:00:00"/>)"
                                        R"(</tree>)"),
                                    WebServiceStandIn::Reply::ok(
                                        R"(<?xml version="1.0"?><tree message="SUCCESS">)"
                                        R"(<item resname="b.txt" ver="2" size="30" restype="1" lmd="2024/01/15 10:00:00"/>)"
                                        R"(<item resname="c.txt" ver="1" size="40" restype="1" lmd="2024/01/15 10:00:00"/>)"
                                        R"(</tree>)")});
        // Created before the first request so that no listing can end uncounted. The count runs
        // on, which is why the second wait below asks for 2 and not for 1.
        Emissions ended(&view, &RemoteViewController::listingEnded);
        view.initializers();
        ASSERT_TRUE(waitForListings(ended, 1));
        view.fetchFilesFromServerAtPath(QStringLiteral("Docs"), 0);
        ASSERT_TRUE(waitForListings(ended, 2));
        ASSERT_EQ(childNames("Docs"), (QStringList{"b.txt", "c.txt"}));
    }
    // Flips the check box of a node found by its full path, as in "Docs/b.txt". The node has to be
    // in the tree already, so listTree() comes first; an unknown path fails here with its name
    // instead of passing a null node on.
    void toggle(const QString &path)
    {
        const TreeViewNodePtr node = view.treeViewController()->mMapTable().value(path);
        ASSERT_TRUE(node) << path.toStdString();
        view.treeViewController()->toggleCheckboxStateforNode(node);
    }
};

// The two files of each mode, as the daemon and the scheduler read them.
TEST_F(RestoreSet, FilesPerMode)
{
    struct Case {
        const char *name;
        bool drive;
        bool snapshot;
        int setFile;
        int sizeFile;
        QVariant set;
        QVariantList sizes;
    };
    // A QVariantMap sorts its keys by character code, so "Docs/b.txt" comes before "a.txt" ('D' is
    // 68, 'a' is 97). The size rows and the panel are expected in that same order.
    const QVariantMap paths{{"Docs/b.txt", true}, {"a.txt", true}};
    const QVariantMap bFile{{"FileName", "Docs/b.txt"}, {"FileType", "File"}, {"fileSize", "30"}};
    const QVariantMap aFile{{"FileName", "a.txt"}, {"FileType", "File"}, {"fileSize", "12"}};
    // The snapshot mode alone adds a version to its size rows. The numbers are the ver values of
    // the canned listing: 2 for b.txt and 4 for a.txt.
    QVariantMap bVersioned = bFile;
    bVersioned.insert("fileVersion", "2");
    QVariantMap aVersioned = aFile;
    aVersioned.insert("fileVersion", "4");
    // Each mode has its own pair of files, so a case also shows that the mode picks the right
    // pair. The drive mode nests the paths under the drive's name, which lets one file hold the
    // sets of several drives.
    const QList<Case> cases = {
        {"online", false, false, ApplicationFile::RestoresetPath, ApplicationFile::RestoreSetSizePath, paths,
         {bFile, aFile}},
        {"dedup snapshot", false, true, ApplicationFile::RestoresetPathSnapShot,
         ApplicationFile::RestoreSetSizePathSnapShot, paths, {bVersioned, aVersioned}},
        {"drive", true, false, ApplicationFile::LocalRestoresetPath, ApplicationFile::LocalRestoreSetSizePath,
         QVariantMap{{"Drive", paths}}, {bFile, aFile}},
    };
    listTree();
    // The drive's set is keyed by the name in this pop-up, so it needs an item before the drive
    // case runs.
    view.selectLocalRestoreDevicePopup()->addItem(QStringLiteral("Drive"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        view.setMIsLocalDiskRestore(c.drive);
        // Snapshots are a deduplicated account's.
        HCUtility::setUserTypeWithDedupState(c.snapshot);
        view.setIsSnapShotForDedup(c.snapshot);
        toggle("Docs/b.txt");
        toggle("a.txt");
        // Both toggles are done by now, so the file must hold the two paths together: the second
        // write may not replace the first path with its own.
        EXPECT_EQ(readPlist(appFile(c.setFile)), c.set);
        EXPECT_EQ(readPlist(appFile(c.sizeFile)).toList(), c.sizes);
        // The owner may write and everyone else may read, which a process running under another
        // user needs in order to open the pair.
        EXPECT_EQ(modeOf(appFile(c.setFile)), 0644);
        EXPECT_EQ(modeOf(appFile(c.sizeFile)), 0644);
        EXPECT_EQ(panel.restoreFiles(), (QStringList{"Docs/b.txt", "a.txt"}));
        // A deduplicated account's panel stays out of the split view.
        EXPECT_EQ(view.isRestoresetViewShown(), !c.snapshot);
        // Unchecking the last item deletes the pair and hides the panel.
        toggle("Docs/b.txt");
        toggle("a.txt");
        EXPECT_FALSE(QFileInfo::exists(appFile(c.setFile)));
        EXPECT_FALSE(QFileInfo::exists(appFile(c.sizeFile)));
        EXPECT_FALSE(view.isRestoresetViewShown());
        EXPECT_TRUE(panel.restoreFiles().isEmpty());
    }
}

TEST_F(RestoreSet, UnloadedItemsKeepTheirPreviousEntry)
{
    AccountFiles &files = session.files();
    // A size list left by an earlier session. Its entry is the sole source for Old/x.txt, since
    // the listing below brings no node of that name.
    ASSERT_TRUE(files.writeArray(appFile(ApplicationFile::RestoreSetSizePath),
                                 {QVariantMap{{"FileName", "Old/x.txt"}, {"FileType", "File"}, {"fileSize", "77"},
                                              {"fileVersion", "9"}}}));
    listTree();
    // Saved paths without a node: one with a previous entry, one without.
    view.treeViewController()->addSavedPath(QStringLiteral("Old/x.txt"));
    view.treeViewController()->addSavedPath(QStringLiteral("Unknown/y"));
    toggle("a.txt");
    EXPECT_EQ(readPlist(appFile(ApplicationFile::RestoresetPath)),
              QVariant(QVariantMap{{"Old/x.txt", true}, {"a.txt", true}}));
    // Old/x.txt keeps its size of 77 but loses fileVersion, which the online mode does not write.
    // Unknown/y has neither node nor entry, so its row holds just the name, and the set above
    // leaves it out. Rows stay in key order: 'O', 'U', then 'a'.
    EXPECT_EQ(readPlist(appFile(ApplicationFile::RestoreSetSizePath)).toList(),
              (QVariantList{QVariantMap{{"FileName", "Old/x.txt"}, {"FileType", "File"}, {"fileSize", "77"}},
                            QVariantMap{{"FileName", "Unknown/y"}},
                            QVariantMap{{"FileName", "a.txt"}, {"FileType", "File"}, {"fileSize", "12"}}}));
}

TEST_F(RestoreSet, LegacyNightlyPathsUseTheStorageName)
{
    // Answers for every path, so build() has no need of previous entries and gets an empty list
    // for them. The false given here comes back as each path's value in the set.
    const RestoreSetFiles::Lookup known = [](const QString &) {
        return std::optional<RestoreSetFiles::Known>(RestoreSetFiles::Known{false, 5, QString()});
    };
    RestoreSetFiles::Options options;
    options.replaceSignInName = true;
    options.signInName = QStringLiteral("bob");
    options.storageUserName = QStringLiteral("www.bob");
    const RestoreSetFiles::Content content = RestoreSetFiles::build(
        {QStringLiteral("BackUp_nightly/bob/bob-docs"), QStringLiteral("bob/other")}, known, {}, options);
    EXPECT_EQ(content.set, (QVariantMap{{"BackUp_nightly/www.bob/www.bob-docs", false}, {"bob/other", false}}));
    EXPECT_EQ(content.sizes.at(0).toMap().value("FileName"), "BackUp_nightly/www.bob/www.bob-docs");
}

TEST_F(RestoreSet, DriveClearKeepsOtherVolumes)
{
    const QString setFile = appFile(ApplicationFile::LocalRestoresetPath);
    ASSERT_TRUE(platform::PropertyList::write(
        setFile, QVariantMap{{"Drive", QVariantMap{{"a", true}}}, {"Other", QVariantMap{{"b", false}}}},
        platform::PlistFormat::Xml));
    // Takes out the one drive's key and writes the rest back; the file goes away only once no
    // drive is left in it, as the clear of "Other" below shows.
    RestoreSetFiles::clear(session.files(), RestoreSetFiles::Mode::Drive, QStringLiteral("Drive"));
    EXPECT_EQ(readPlist(setFile), QVariant(QVariantMap{{"Other", QVariantMap{{"b", false}}}}));
    // The one set left is another drive's: it stays.
    RestoreSetFiles::clear(session.files(), RestoreSetFiles::Mode::Drive, QStringLiteral("Drive"));
    EXPECT_EQ(readPlist(setFile), QVariant(QVariantMap{{"Other", QVariantMap{{"b", false}}}}));
    RestoreSetFiles::clear(session.files(), RestoreSetFiles::Mode::Drive, QStringLiteral("Other"));
    EXPECT_FALSE(QFileInfo::exists(setFile));
    // An unreadable file is left as it is.
    QFile broken(setFile);
    // The file was deleted by the last clear, so opening it for writing creates it anew, this time
    // with text that does not parse.
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a property list");
    broken.close();
    RestoreSetFiles::clear(session.files(), RestoreSetFiles::Mode::Drive, QStringLiteral("Drive"));
    EXPECT_TRUE(QFileInfo::exists(setFile));
}

TEST_F(RestoreSet, PanelRemovesRowsThroughTheTree)
{
    listTree();
    toggle("a.txt");
    toggle("Docs/b.txt");
    // Rows follow the file's key order, not the order checked.
    ASSERT_EQ(panel.restoreFiles(), (QStringList{"Docs/b.txt", "a.txt"}));
    EXPECT_FALSE(panel.mDefaultLabel()->isVisibleTo(panel.view()));
    int confirmations = 0;
    // Stands in for the confirmation dialog and accepts at once. Without the call to
    // deleteChosenItems() the chosen rows would stay, since deleteIndexes() merely asks.
    panel.setConfirmationRunner([&](RestoresetViewController &p) {
        ++confirmations;
        p.deleteChosenItems();
    });
    // Row 1 is a.txt, although it was checked first. The removal has to reach the tree's node too,
    // or the next write of the set would bring the path back.
    panel.deleteIndexes({1});
    EXPECT_EQ(confirmations, 1);
    EXPECT_EQ(panel.restoreFiles(), QStringList{"Docs/b.txt"});
    EXPECT_EQ(view.treeViewController()->mMapTable().value("a.txt")->checkState(), 0);
    EXPECT_TRUE(panel.mFilesPathsToBeDeleted().isEmpty());
    // Removing every row clears every check box of the tree.
    panel.deleteIndexes({0});
    EXPECT_TRUE(panel.restoreFiles().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(appFile(ApplicationFile::RestoresetPath)));
    EXPECT_EQ(view.treeViewController()->mMapTable().value("Docs/b.txt")->checkState(), 0);
    EXPECT_TRUE(panel.mDefaultLabel()->isVisibleTo(panel.view()));
    // Nothing selected: no confirmation at all.
    panel.deleteIndexes({});
    // Still 2, one for each of the two removals that had a row to remove.
    EXPECT_EQ(confirmations, 2);
}

TEST_F(RestoreSet, RemoveAllAsksFirst)
{
    listTree();
    toggle("a.txt");
    // The scripted answer is given to the next question. "No" must leave the list as it was, so
    // the same row is still there for the "Yes" below.
    session.clicks.script = {QStringLiteral("No")};
    panel.deleteAllItems();
    EXPECT_EQ(panel.restoreFiles(), QStringList{"a.txt"});
    session.clicks.script = {QStringLiteral("Yes")};
    panel.deleteAllItems();
    EXPECT_TRUE(panel.restoreFiles().isEmpty());
}

TEST_F(RestoreSet, MenuValidation)
{
    listTree();
    toggle("a.txt");
    toggle("Docs/b.txt");
    using Item = RestoresetViewController::MenuItem;
    QTableView *table = panel.mRestoresetTableView();
    struct Case {
        const char *name;
        int clicked;
        QList<int> selected;
        Item item;
        bool enabled;
    };
    // Info needs a clicked row and a selection of exactly one, removal needs a selection of any
    // size, and Remove All works without one because the panel has two rows.
    const QList<Case> cases = {
        {"no row clicked", -1, {}, Item::GetInfo, false},
        {"one row", 0, {0}, Item::GetInfo, true},
        {"two rows", 0, {0, 1}, Item::GetInfo, false},
        {"remove with a selection", 0, {0, 1}, Item::RemoveSelected, true},
        {"nothing selected: remove all", -1, {}, Item::RemoveAll, true},
        {"nothing selected: remove", -1, {}, Item::RemoveSelected, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The table keeps its selection between cases; without this, the rows of "two rows" would
        // still be selected in the cases that expect none.
        table->clearSelection();
        for (int row : c.selected)
            table->selectionModel()->select(table->model()->index(row, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
        panel.setClickedRow(c.clicked);
        EXPECT_EQ(panel.validateMenuItem(c.item).enabled, c.enabled);
    }
}

// The end of a listing shows the panel by the restore-set file: a set that
// went meanwhile (another program cleared it) takes the panel away.
TEST_F(RestoreSet, TheEndOfAListingShowsThePanelByTheFile)
{
    listTree();
    toggle("a.txt");
    ASSERT_TRUE(view.isRestoresetViewShown());
    // Both files go behind the view's back while a.txt stays checked in the tree. The panel can
    // therefore be hidden below only if the view looks at the file and not at its check boxes.
    QFile::remove(appFile(ApplicationFile::RestoresetPath));
    QFile::remove(appFile(ApplicationFile::RestoreSetSizePath));
    Emissions ended(&view, &RemoteViewController::listingEnded);
    view.fetchFilesFromServerAtPath(QStringLiteral("Docs"), 0);
    ASSERT_TRUE(waitForListings(ended, 1));
    EXPECT_FALSE(view.isRestoresetViewShown());
}
