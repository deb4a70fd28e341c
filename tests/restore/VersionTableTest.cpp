#include "platform/WorkerThreads.h"
#include "RestoreRequestsFixture.h"
#include "WindowFit.h"

#include "DriveFixture.h"

#include "restore/VersionViewController.h"
#include "storage/operations/ZarnUtilityOperation.h"

#include <QProgressBar>
#include <QTableView>

// Version tables: listings, the restores of a chosen version and of an
// older version of a folder.
class VersionTable : public RestoreRequests {
protected:
    // The restore view and the search view each get a table of their own. The trusted check is
    // answered yes from the start, because a restore has to pass it before its request goes out.
    void SetUp() override
    {
        RestoreRequests::SetUp();
        view.setVersionViewController(&table);
        search.setVersionView(&searchTable);
        view.setSearchViewController(&search);
        server.setReply(kCheck, WebServiceStandIn::Reply::ok(trusted(true)));
    }
    // The size goes in twice, as display text and as a number, because a version request carries
    // both: 10 becomes "10 bytes" and the plain count 10.
    static FileSystemNode row(const QString &version, const QString &date, quint64 bytes)
    {
        FileSystemNode node(QStringLiteral("/Docs/a.txt"), QStringLiteral("%1 bytes").arg(bytes), date, true, version);
        node.setSizeInBytes(QVariant::fromValue(bytes));
        return node;
    }
    // Callers say whether the node is a file; the constructor is handed the opposite.
    static TreeViewNodePtr treeNode(const QString &path, bool file)
    {
        return std::make_shared<TreeViewNode>(path, nullptr, 0, !file, QStringLiteral("1"), QStringLiteral("1"),
                                              QVariant());
    }
    // The popup entry and the folder must bear the same name, since the tests build the expected
    // destination from volumePath("Drive"). mkpath accepts a folder that already exists, as it
    // does after buildDriveFixture.
    void mountDrive()
    {
        view.selectLocalRestoreDevicePopup()->addItem(QStringLiteral("Drive"));
        QDir().mkpath(platform::MountRoot::volumePath(QStringLiteral("Drive")));
    }
    QStringList questions() const { return session.clicks.messages(); }

    VersionViewController table;
    VersionViewController searchTable;
};

// The selected row becomes the request, from whichever table and mode.
TEST_F(VersionTable, SelectedRowIsTheVersionRequest)
{
    // The expected operationType is 3 for a drive and 2 for online. The local search expects 3
    // although the view's own drive flag is off, so a search restore has to take its kind from its
    // table.
    struct Case {
        const char *name;
        bool drive;
        bool fromSearch;
        bool localSearchTable;
        int operationType;
    };
    const Case cases[] = {
        {"restore view online", false, false, false, 2},
        {"restore view on a drive", true, false, true, 3},
        {"online search", false, true, false, 2},
        {"local search", false, true, true, 3},
    };
    const QString drive = platform::MountRoot::volumePath(QStringLiteral("Drive"));
    mountDrive();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        view.setMIsLocalDiskRestore(c.drive);
        VersionViewController &asked = c.fromSearch ? searchTable : table;
        asked.setVersionsArray({row("3", "03/04/2024 05:06:07", 1536), row("2", "03/01/2024 01:02:03", 10)});
        asked.setFileLabel(QStringLiteral("Versions of file: /Docs/a.txt"));
        asked.setVersionFilepath(QStringLiteral("/Docs/a.txt"));
        asked.setIsLocalDiskOperation(c.localSearchTable);
        // Rows count from 0, so this picks the second one: version 2 of 10 bytes, not the newest
        // of 1536.
        asked.setSelectedVersionRow(1);
        ASSERT_TRUE(asked.isVersionTableRowSelected());
        // A search restore starts at the table, the other one at the view. Either way the version
        // view is shown first, so that finding it gone afterwards proves the restore closed it.
        if (c.fromSearch) {
            search.showVersionView();
            asked.performVersionRestore();
            EXPECT_FALSE(search.isVersionViewShown());
        } else {
            view.showVersionView();
            view.RstoreFileFromServer();
            EXPECT_FALSE(view.isVersionViewShown()) << "the table leaves the pane";
        }
        // One operation is expected in every round, which relies on sent() not handing out again
        // what an earlier round took.
        const QList<QVariantMap> operations = sent();
        ASSERT_EQ(operations.size(), 1);
        const QVariantMap &op = operations.first();
        EXPECT_EQ(op.value("operationType").toInt(), c.operationType);
        EXPECT_EQ(op.value("operationDetailedType").toInt(), 6);
        QVariantMap expected{{"versionRestoreType", 1},
                             {"versionForRestore", 2},
                             {"OVersionRestoreFileModificationDate", "03/01/2024 01:02:03"},
                             {"OVersionRestoreFileSize", "10 bytes"},
                             {"OVersionRestoreFileSizeInBytes", 10.0},
                             {"versionRestoreFileName", "/Docs/a.txt"},
                             {"OVersionRestoreFileDispalyName", "Versions of file: /Docs/a.txt"},
                             {"restoreLocation", "/restore/here"}};
        // Only the restore view on a drive names a destination. The local search sends type 3 as
        // well, but without this key.
        if (c.drive)
            expected.insert("localBackupDestination", drive);
        QVariantMap data = op.value("operationData").toMap();
        // The byte count is a number however the link carries it.
        EXPECT_EQ(data.take("OVersionRestoreFileSizeInBytes").toDouble(), 10.0);
        expected.remove("OVersionRestoreFileSizeInBytes");
        // Restore Now loads the destination again; the host's own path stays.
        EXPECT_FALSE(data.take("restoreLocation").toString().isEmpty());
        expected.remove("restoreLocation");
        // The two loosely checked keys are out of both maps by now. The rest must be equal, so an
        // extra key in the request fails just as a missing one does.
        EXPECT_EQ(data, expected);
    }
}

// The trash of an account without deduplication restores from its own kind.
TEST_F(VersionTable, TrashTableSendsTheTrashKind)
{
    table.setIsZarnTrash(true);
    const QVariantMap description = VersionViewController::fileVersionDescription(
        row("4", "x", 1), {false, true, QStringLiteral("/T/a"), QStringLiteral("label")});
    // Other version restores here expect detailed type 6; the trash differs only in this number
    // and is still an online operation, type 2.
    EXPECT_EQ(description.value("operationDetailedType").toInt(), 7);
    EXPECT_EQ(description.value("operationType").toInt(), 2);
}

// Once the trusted check has passed the table may hold no selection any
// more: nothing goes out and the view that asked hears of a cancel.
TEST_F(VersionTable, NoSelectedRowAfterTheTrustedCheckUndoesTheRestore)
{
    searchTable.setVersionsArray({row("3", "d", 1)});
    // The state of a restore already under way, so that the undoing has something to reset: both
    // flags up and the button disabled.
    view.setIsSearchRestore(true);
    view.setIsRestoreRunning(true);
    view.mRestoreButton()->setEnabled(false);
    // Enters directly at the step after the trusted check, with a row in the table but none
    // selected.
    view.startVersionRestoreFromTable(&searchTable, 1);
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_EQ(ends, QStringList{"search.cancel"});
    EXPECT_FALSE(view.isSearchRestore());
    EXPECT_FALSE(view.isRestoreRunning());
    EXPECT_TRUE(view.mRestoreButton()->isEnabled());
}

// Folder versions: the three newest are asked about here, older ones were
// asked by the chooser; a running restore refuses.
TEST_F(VersionTable, FolderVersionRestoreByTag)
{
    // The tag counts versions back from 0, the newest, and goes out unchanged as
    // versionForRestore. An empty question means that no confirmation is expected.
    struct Case {
        int tag;
        QString question;
        QString click;
        bool running;
        bool sends;
    };
    const QList<Case> cases = {
        {0, "'Most Recent'", "Yes", false, true},
        {1, "'2nd Most Recent'", "Yes", false, true},
        {2, "'3rd Most Recent'", "Yes", false, true},
        {2, "'3rd Most Recent'", "No", false, false},
        {3, "", "", false, true},
        {20, "", "", false, true},
        {1, "", "OK", true, false},
    };
    const TreeViewNodePtr folder = treeNode(QStringLiteral("Docs/Taxes"), false);
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "tag " << c.tag << " " << c.click.toStdString());
        // Forgets the questions of the case before, so that a count of one below belongs to this
        // case.
        session.clicks.asked.clear();
        session.clicks.script = {c.click};
        // Set in every round, so that a flag left over from the case before cannot decide this
        // one.
        view.setIsRestoreRunning(c.running);
        view.setClickedNode(c.tag < 3 ? folder : nullptr);
        // For an older version the folder is clicked only while the chooser's selection changes,
        // and is gone when the restore starts. The restore must therefore use the folder kept by
        // comboBoxSelectionIsChanging(); with tags 0 to 2 it is still the clicked node.
        if (c.tag >= 3) {
            view.setClickedNode(folder);
            view.comboBoxSelectionIsChanging();
            view.setClickedNode(nullptr);
        }
        view.restoreFolderVersion(c.tag);
        const QList<QVariantMap> operations = sent();
        // Tested before the question, because the running case has an empty question and yet
        // expects one message, the refusal.
        if (c.running) {
            ASSERT_EQ(questions().size(), 1);
            EXPECT_EQ(questions().first(), "Unable to proceed as another instance of the restore operation is underway.");
        } else if (!c.question.isEmpty()) {
            ASSERT_EQ(questions().size(), 1);
            EXPECT_TRUE(questions().first().contains(c.question)) << questions().first().toStdString();
        } else {
            EXPECT_TRUE(questions().isEmpty());
        }
        ASSERT_EQ(operations.size(), c.sends ? 1 : 0);
        if (!c.sends)
            continue;
        EXPECT_EQ(operations.first().value("operationDetailedType").toInt(), 6);
        EXPECT_EQ(operations.first().value("operationData").toMap().value("versionRestoreType").toInt(), 0);
        EXPECT_EQ(operations.first().value("operationData").toMap().value("versionForRestore").toInt(), c.tag);
        EXPECT_EQ(view.mRestoreFilesList(), QStringList{"Docs/Taxes"});
        EXPECT_TRUE(view.isFolderVersionRestore());
        EXPECT_TRUE(view.mRestoreSessionFilePath().contains("/Restore/"));
    }
    // The last case leaves the flag up; it is lowered before the fixture is torn down.
    view.setIsRestoreRunning(false);
}

// The restore view's own listing of a file's versions: rows, a failure, and
// a run that printed nothing; a failure's label says why.
TEST_F(VersionTable, OnlineListingFillsTheTable)
{
    struct Case {
        const char *name;
        ZarnStandIn::Run run;
        int rows;
        QString label;
    };
    // Each printed line holds date, size and version in brackets and makes one row. A failure's
    // text is shown without its trailing newline, and an empty run gets a fixed message as its
    // reason.
    const QList<Case> cases = {
        {"rows", ZarnStandIn::Run::printing({"[2024/03/04 05:06:07][  1536][ 3]\n[2024/03/05 05:06:07][  10][ 2]\n"}), 2,
         "Versions of file: /Docs/a.txt"},
        {"failure", ZarnStandIn::Run::failing("ovzarn error: file not found\n"), 0,
         "Unable to fetch versions. Try again.\nReason: ovzarn error: file not found"},
        {"no output", ZarnStandIn::Run::printing({}), 0,
         "Unable to fetch versions. Try again.\nReason: " + ZarnUtilityOperation::kNoOutputMessage},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        zarn.clearReceived();
        zarn.script({c.run});
        // A leftover row, without which the emptying at the start could not be seen.
        table.setVersionsArray({row("9", "d", 1)});
        view.setClickedNode(treeNode(QStringLiteral("Docs/a.txt"), true));
        view.showVersionHistory();
        EXPECT_TRUE(view.isVersionViewShown());
        EXPECT_TRUE(table.versionsArray().isEmpty()) << "emptied at the start";
        // Checked before any waiting, while the run is still under way; the wait below ends when
        // the progress is hidden again.
        EXPECT_FALSE(table.isVersionHistoryProgressHidden());
        EXPECT_EQ(table.versionFilePath(), "/Docs/a.txt");
        ASSERT_TRUE(waitForCondition([&] { return table.isVersionHistoryProgressHidden(); }));
        EXPECT_EQ(table.versionsArray().size(), c.rows);
        EXPECT_EQ(table.fileLabel(), c.label);
        EXPECT_EQ(table.mFileLabel()->text(), c.label);
        EXPECT_FALSE(table.isLocalDiskOperation());
        ASSERT_EQ(zarn.received().size(), 1);
        // The node's path has no leading slash, the table's has one, and the utility's last
        // argument carries two.
        EXPECT_TRUE(zarn.received().first().effectiveArguments().last().endsWith("//Docs/a.txt"));
    }
    // The last case left the table empty, so row 0 does not exist; the cell text must then be
    // empty.
    EXPECT_EQ(VersionTableModel::cellText(table.versionsArray(), 0, "versions"), QString());
}

// On a drive the file is looked up in the drive's database first; the
// request names it by folder id and encrypted name.
TEST_F(VersionTable, DriveListingLooksTheFileUpFirst)
{
    buildDriveFixture(env.mountRoot() + QStringLiteral("/Drive"));
    bool changed = false;
    // The database must be in place before the file manager is pointed at the drive, so the
    // fixture is built first.
    OVSupportFileManager::ovFileManager()->setLocalRestoreDestinationDriveIsChanged(env.mountRoot() + "/Drive", &changed);
    mountDrive();
    view.setMIsLocalDiskRestore(true);
    zarn.script({ZarnStandIn::Run::printing({"[2024/03/04 05:06:07][  100][ 1]\n"})});
    view.setClickedNode(treeNode(QStringLiteral("Mac/Docs/a.txt"), true));
    view.showVersionHistory();
    EXPECT_EQ(table.fileLabel(), "Versions of file: Mac/Docs/a.txt");
    // The label shows the tree path at once, but the table's path is known only after the lookup:
    // Mac/Docs/a.txt becomes /F1/enc-a.txt. Waiting for the row covers both the lookup and the
    // utility's run.
    ASSERT_TRUE(waitForCondition([&] { return table.versionsArray().size() == 1; }));
    EXPECT_EQ(table.versionFilePath(), "/F1/enc-a.txt");
    EXPECT_TRUE(table.isLocalDiskOperation());
    EXPECT_TRUE(view.isVersionViewShown());
    ASSERT_EQ(zarn.received().size(), 1);
    const QString arguments = zarn.received().first().effectiveArguments().join(' ');
    EXPECT_TRUE(arguments.contains("/F1/enc-a.txt")) << arguments.toStdString();
    // The first part of the node's path, "Mac", ends the backup location on the drive; the file
    // itself is named apart from it.
    EXPECT_TRUE(arguments.contains(platform::MountRoot::volumePath("Drive") + "/" +
                                   HCLocalizedString("ApplicationName") + "Local/" + User::sharedUser()->UserName() +
                                   "/Mac"))
        << arguments.toStdString();

    // A file the database does not hold: no request, no table.
    view.removeVersionView();
    // The first listing's view and request are cleared away, so that anything found below would
    // come from the missing file.
    zarn.clearReceived();
    view.setClickedNode(treeNode(QStringLiteral("Mac/Docs/none.txt"), true));
    view.showVersionHistory();
    // Nothing is meant to happen, so there is no condition to wait for. The lookup's thread has to
    // end and its queued results be delivered first, or the checks below could pass merely by
    // being early.
    ASSERT_TRUE(platform::WorkerThreads::waitForAll(30000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.isVersionViewShown());
    EXPECT_TRUE(zarn.received().isEmpty());
}

// The table renders offscreen with rows and a selection
// (scripts/screenshot-restore).
TEST_F(VersionTable, VersionTableRendersOffscreen)
{
    table.setVersionsArray({row("3", "03/04/2024 05:06:07", 1536), row("2", "03/01/2024 01:02:03", 10),
                            row("1", "02/11/2024 18:40:00", 9)});
    table.setFileLabel(QStringLiteral("Versions of file: /Documents/report.pdf"));
    table.setSelectedVersionRow(1);
    QWidget *shown = table.view();
    shown->resize(560, 220);
    shown->show();
    ASSERT_EQ(table.mVersionTableView()->model()->rowCount(), 3);
    // Column 2 holds the date, and the rows keep the order in which they were set.
    EXPECT_EQ(table.mVersionTableView()->model()->index(0, 2).data().toString(), "03/04/2024 05:06:07");
    const QImage picture = shown->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(keepScreenshot(picture, QStringLiteral("version-table.png")));
    // Compared as joined text rather than by count, so that a failure prints the rows that were
    // drawn wrongly.
    EXPECT_EQ(WindowFit::misdrawnRows(shown).join(QLatin1Char('\n')).toStdString(), "");
}
