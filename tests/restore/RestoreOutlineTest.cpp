// The restore tree's outline over trees listed from the utility stand-in:
// rows, folders opened under a "Loading..." row, check states, names of
// legacy nightly folders, the rename guard, sorting, the context menus,
// the drag-out and folder sizes.

#include "RestoreRequestsFixture.h"
#include "WindowFit.h"

#include "account/OVDeviceController.h"
#include "foundation/system/HCUtilityFiles.h"
#include "restore/RemoteFileCommands.h"
#include "restore/RestoreOutlineModel.h"
#include "restore/RestoreOutlineView.h"
#include "session/SessionState.h"
#include "ui/OVNamedColors.h"
#include "ui/SwatchButton.h"

#include <QLineEdit>
#include <QMenu>
#include <QMimeData>

namespace {

struct Row {
    QString name;
    bool folder = false;
    int size = 10;
};

QByteArray listing(const QList<Row> &rows)
{
    QByteArray out;
    for (const Row &row : rows)
        out += "<item fname=\"" + row.name.toUtf8() + "\" file_ver=\"1\" size=\"" + QByteArray::number(row.size)
               + "\" restype=\"" + (row.folder ? "D" : "F") + "\" />\n";
    return out;
}

} // namespace

class RestoreOutline : public RestoreRequests {
protected:
    void SetUp() override
    {
        RestoreRequests::SetUp();
        setUtilityFlag(true);
        outline = view.outlineView();
        model = outline->outlineModel();
        outline->resize(600, 400);
    }
    // Lists the root, then each folder as it is opened, from the scripts.
    void listRoot(const QList<Row> &root, const QList<QList<Row>> &folders = {})
    {
        QList<ZarnStandIn::Run> runs{ZarnStandIn::Run::printing({listing(root)})};
        for (const QList<Row> &folder : folders)
            runs << ZarnStandIn::Run::printing({listing(folder)});
        zarn.script(runs);
        view.initializers();
        ASSERT_TRUE(waitForListings(ended, 1));
        ended.clear();
    }
    QModelIndex at(const QString &path)
    {
        TreeViewController *tree = view.treeViewController();
        return model->indexForNode(tree ? tree->mMapTable().value(path) : nullptr);
    }
    QStringList shown(const QModelIndex &parent = QModelIndex()) const
    {
        QStringList names;
        const int name = model->columnOf(QStringLiteral("Name"));
        for (int row = 0; row < model->rowCount(parent); ++row)
            names << model->index(row, name, parent).data().toString();
        return names;
    }
    TreeViewNodePtr node(const QString &path) { return view.treeViewController()->mMapTable().value(path); }

    Emissions ended{&view, &RemoteViewController::listingEnded};
    RestoreOutlineView *outline = nullptr;
    RestoreOutlineModel *model = nullptr;
};

// An unopened folder has no rows but can open; opened, it shows "Loading..."
// until its listing ends, then its rows or none; the rows stay open and in
// place through every later reload.
TEST_F(RestoreOutline, FoldersOpenUnderALoadingRowAndStayOpen)
{
    listRoot({{"Docs", true}, {"Empty", true}, {"notes.txt"}}, {{{"Reports", true}, {"summary.pdf"}}, {}});
    EXPECT_EQ(shown(), (QStringList{"Docs", "Empty", "notes.txt"}));
    const QModelIndex docs = at("Docs");
    ASSERT_TRUE(docs.isValid());
    EXPECT_TRUE(model->hasChildren(docs));
    EXPECT_EQ(model->rowCount(docs), 0) << "no listing before the folder is opened";
    EXPECT_FALSE(model->hasChildren(at("notes.txt")));
    const QPersistentModelIndex notes(at("notes.txt"));

    outline->expand(docs);
    EXPECT_EQ(shown(docs), QStringList{"Loading..."});
    const QModelIndex loading = model->index(0, model->columnOf("Name"), docs);
    EXPECT_EQ(outline->cellForIndex(loading), outline->placeholderCell());
    EXPECT_EQ(outline->cellForIndex(notes), nullptr);
    EXPECT_FALSE(model->flags(loading) & Qt::ItemIsDragEnabled);
    ASSERT_TRUE(waitForListings(ended, 1));
    EXPECT_EQ(shown(docs), (QStringList{"Reports", "summary.pdf"}));
    EXPECT_TRUE(outline->isExpanded(docs));
    EXPECT_TRUE(notes.isValid()) << "a reload is a data change, not a reset";

    outline->expand(at("Empty"));
    ASSERT_TRUE(waitForListings(ended, 2));
    EXPECT_TRUE(shown(at("Empty")).isEmpty());
    EXPECT_TRUE(outline->isExpanded(docs));

    // Listed once: closing and opening again lists nothing.
    const qsizetype runs = zarn.received().size();
    view.expandeNode(node("Docs"));
    EXPECT_FALSE(outline->isExpanded(docs));
    view.expandeNode(node("Docs"));
    EXPECT_TRUE(outline->isExpanded(docs));
    EXPECT_EQ(shown(docs), (QStringList{"Reports", "summary.pdf"}));
    EXPECT_TRUE(view.mZarnlistingControllerObjects().isEmpty());
    EXPECT_EQ(zarn.received().size(), runs);
}

// The check column shows the tree's state of each node: 1, 0, -1; a click
// goes to the tree's toggle, which writes the restore set.
TEST_F(RestoreOutline, CheckColumnFollowsTheTreesStates)
{
    listRoot({{"Docs", true}, {"Empty", true}, {"notes.txt"}});
    const int check = model->columnOf(QStringLiteral("checkBox"));
    ASSERT_EQ(check, 0);
    node("Docs")->setCheckBoxState(-1);
    node("notes.txt")->setCheckBoxState(1);
    view.reloadData();
    struct Case {
        QString path;
        int value;
        Qt::CheckState state;
    };
    for (const Case &c : {Case{"Docs", -1, Qt::PartiallyChecked}, Case{"notes.txt", 1, Qt::Checked},
                          Case{"Empty", 0, Qt::Unchecked}}) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(view.objectValueForColumn("checkBox", node(c.path)).toInt(), c.value);
        EXPECT_EQ(at(c.path).siblingAtColumn(check).data(Qt::CheckStateRole).toInt(), int(c.state));
    }
    EXPECT_EQ(view.objectValueForColumn("checkBox", view.treeViewController()->mDummyNode()).toInt(), 0);
    const auto stranger = std::make_shared<TreeViewNode>("gone", nullptr, 1, true, "-", "1", QVariant());
    EXPECT_EQ(view.objectValueForColumn("checkBox", stranger).toInt(), 0) << "not in the tree's map";

    ASSERT_TRUE(model->setData(at("Empty").siblingAtColumn(check), Qt::Checked, Qt::CheckStateRole));
    ASSERT_TRUE(waitForCondition([&] { return node("Empty")->checkState() == 1; }));
    EXPECT_EQ(at("Empty").siblingAtColumn(check).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_TRUE(QFileInfo::exists(appFile(ApplicationFile::RestoresetPath)));
}

// On legacy accounts a nightly folder shows the storage user's name in
// place of the name typed at sign-in.
TEST_F(RestoreOutline, LegacyNightlyFoldersShowTheStorageName)
{
    User *user = User::sharedUser();
    user->setLoggedUserName(QStringLiteral("ann"));
    const QString storage = user->UserName();
    ASSERT_FALSE(storage.isEmpty());
    struct Case {
        const char *name;
        bool storageAccount;
        QString shown;
    };
    const QList<Case> cases = {
        {"BackUp_nightly_ann", false, "BackUp_nightly_" + storage},
        {"ann_BackUp_nightly_ann", false, storage + "_BackUp_nightly_" + storage},
        {"ann_docs", false, "ann_docs"},
        {"BackUp_nightly_ann", true, "BackUp_nightly_ann"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        user->setZarnUser(c.storageAccount);
        const auto row = std::make_shared<TreeViewNode>(c.name, nullptr, 0, true, "-", "1", QVariant());
        EXPECT_EQ(view.objectValueForColumn("Name", row).toString(), c.shown);
    }
    user->setZarnUser(true);
}

// Nothing opens at or under a path being renamed; a sibling whose name
// only begins the same way opens.
TEST_F(RestoreOutline, NothingOpensUnderAPathBeingRenamed)
{
    listRoot({{"Docs", true}, {"Docs2", true}}, {{{"inside.txt"}}});
    const TreeViewNodePtr deeper = TreeViewNode::create("Sub", node("Docs"), 0, true, "-", "1", QVariant(),
                                                        &view.treeViewController()->mMapTable());
    // As a rename of "Docs" under way marks it.
    view.fileCommands()->renameItems = {QStringLiteral("/Docs")};
    EXPECT_FALSE(view.shouldExpandItem(node("Docs")));
    EXPECT_FALSE(view.shouldExpandItem(deeper));
    EXPECT_TRUE(view.shouldExpandItem(node("Docs2")));

    outline->expand(at("Docs"));
    EXPECT_FALSE(outline->isExpanded(at("Docs")));
    EXPECT_TRUE(view.mZarnlistingControllerObjects().isEmpty()) << "no listing starts";
    outline->expand(at("Docs2"));
    EXPECT_TRUE(outline->isExpanded(at("Docs2")));
    ASSERT_TRUE(waitForListings(ended, 1));
    EXPECT_EQ(shown(at("Docs2")), QStringList{"inside.txt"});
    view.fileCommands()->renameItems.clear();
}

// A header click sorts the whole tree; open folders stay open and the
// selection stays on its row.
TEST_F(RestoreOutline, SortingByAColumnKeepsOpenFoldersAndTheSelection)
{
    listRoot({{"Docs", true}, {"a.bin", false, 200}, {"b.bin", false, 3000}, {"c.bin", false, 10}},
             {{{"b.txt", false, 5}, {"a.txt", false, 1}}});
    outline->expand(at("Docs"));
    ASSERT_TRUE(waitForListings(ended, 1));
    EXPECT_EQ(shown(), (QStringList{"Docs", "a.bin", "b.bin", "c.bin"}));
    outline->selectNode(node("a.bin"));
    outline->sortByColumn(model->columnOf(QStringLiteral("Size")), Qt::AscendingOrder);
    // Folders keep their places; files are sorted among the files' places.
    EXPECT_EQ(shown(), (QStringList{"Docs", "c.bin", "a.bin", "b.bin"}));
    EXPECT_EQ(shown(at("Docs")), (QStringList{"a.txt", "b.txt"}));
    outline->sortByColumn(model->columnOf(QStringLiteral("Name")), Qt::DescendingOrder);
    EXPECT_EQ(shown(), (QStringList{"Docs", "c.bin", "b.bin", "a.bin"}));
    EXPECT_EQ(shown(at("Docs")), (QStringList{"b.txt", "a.txt"}));
    EXPECT_TRUE(outline->isExpanded(at("Docs")));
    EXPECT_EQ(outline->selectedNode(), node("a.bin"));
    EXPECT_EQ(outline->selectedNodes().size(), 1);

    // A click below the last row deselects every row.
    QWidget *rows = outline->viewport();
    const QPointF below(20, rows->height() - 5);
    ASSERT_FALSE(outline->indexAt(below.toPoint()).isValid());
    QMouseEvent press(QEvent::MouseButtonPress, below, rows->mapToGlobal(below), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(rows, &press);
    EXPECT_TRUE(outline->selectedNodes().isEmpty());
}

// The context menu shows and enables its items for the source and the row
// under the click, and selects that row.
TEST_F(RestoreOutline, ContextMenuFollowsTheSourceAndTheClickedRow)
{
    listRoot({{"Docs", true}, {"notes.txt"}});
    QMenu *menu = view.mZarnMenu();
    ASSERT_EQ(outline->contextMenu(), menu);
    using Action = RestoreOutlineRules::Action;
    const auto item = [&](Action action) { return view.outlineMenuItem(menu, action); };

    outline->setClickedNode(node("Docs"));
    view.menuWillOpen(menu);
    EXPECT_EQ(outline->selectedNode(), node("Docs"));
    EXPECT_TRUE(item(Action::ShareFileFromMenu)->isVisible());
    EXPECT_FALSE(item(Action::ReIndexLocalDisk)->isVisible());
    EXPECT_TRUE(item(Action::GetFolderSize)->isEnabled());
    EXPECT_TRUE(item(Action::RestoreTo)->isEnabled());
    ASSERT_TRUE(item(Action::RestoreFolderVersion));

    outline->setClickedNode(node("notes.txt"));
    view.setMIsLocalDiskRestore(true);
    view.menuWillOpen(menu);
    EXPECT_FALSE(item(Action::ShareFileFromMenu)->isVisible());
    EXPECT_TRUE(item(Action::ReIndexLocalDisk)->isVisible());
    EXPECT_FALSE(item(Action::GetFolderSize)->isEnabled());
    EXPECT_FALSE(view.mMenuItemSeparator()->isVisible());
    session.state().flags.mBackupOrRestoreOperationIsActive = true;
    view.menuWillOpen(menu);
    EXPECT_FALSE(item(Action::ReIndexLocalDisk)->isEnabled());
    session.state().flags.mBackupOrRestoreOperationIsActive = false;
    view.setMIsLocalDiskRestore(false);

    // Deduplicated accounts have no folder-version item; others get it back.
    HCUtility::setUserTypeWithDedupState(true);
    view.menuWillOpen(menu);
    EXPECT_FALSE(item(Action::RestoreFolderVersion));
    HCUtility::setUserTypeWithDedupState(false);
    view.menuWillOpen(menu);
    EXPECT_TRUE(item(Action::RestoreFolderVersion));

    outline->setClickedNode(view.treeViewController()->mDummyNode());
    view.menuWillOpen(menu);
    EXPECT_FALSE(item(Action::RestoreTo)->isEnabled()) << "the placeholder is no item";

    // Legacy accounts have their own menu and no version column.
    User::sharedUser()->setZarnUser(false);
    view.setMenuForRemoteView();
    EXPECT_EQ(outline->contextMenu(), view.mRsyncMenu());
    EXPECT_EQ(model->columnOf(QStringLiteral("Version")), -1);
    User::sharedUser()->setZarnUser(true);
    view.setMenuForRemoteView();
    EXPECT_EQ(outline->contextMenu(), menu);
    EXPECT_EQ(model->columnOf(QStringLiteral("Version")), 3);
}

// Dragged rows leave under the view's own type; the placeholder refuses
// the drag. "Restore to..." drops them on a chosen folder: a folder
// without write permission is refused with its alert, otherwise the
// restore goes to the daemon.
TEST_F(RestoreOutline, DragOutAndRestoreTo)
{
    listRoot({{"Docs", true}, {"notes.txt", false, 12}}, {{{"inside.txt"}}});
    std::unique_ptr<QMimeData> dragged(model->mimeData({at("Docs"), at("notes.txt"), at("notes.txt").siblingAtColumn(2)}));
    ASSERT_TRUE(dragged);
    EXPECT_EQ(RestoreOutlineModel::draggedPaths(dragged.get()), (QStringList{"Docs", "notes.txt"}));
    outline->expand(at("Docs"));
    const QModelIndex loading = model->index(0, 0, at("Docs"));
    std::unique_ptr<QMimeData> refused(model->mimeData({at("notes.txt"), loading}));
    EXPECT_FALSE(refused);
    ASSERT_TRUE(waitForListings(ended, 1));

    auto panel = std::make_shared<AnsweringPanel>();
    view.setFolderPanel(panel);
    panel->folder = env.root() + QStringLiteral("/Dropped");
    QDir().mkpath(*panel->folder);
    outline->setClickedNode(node("notes.txt"));
    server.setReply(kCheck, WebServiceStandIn::Reply::ok(trusted(true)));

    view.setWritabilityTest([](const QString &) { return false; });
    view.outlineMenuItemChosen(RestoreOutlineRules::Action::RestoreTo);
    EXPECT_EQ(session.titles, QStringList{"Permission denied!"});
    EXPECT_TRUE(sent().isEmpty());

    view.setWritabilityTest([](const QString &) { return true; });
    session.requestedDelays.clear();
    view.outlineMenuItemChosen(RestoreOutlineRules::Action::RestoreTo);
    EXPECT_TRUE(session.requestedDelays.contains(5000));
    ASSERT_TRUE(waitForCondition([&] { return view.isDragDropRestore(); }));
    const QList<QVariantMap> operations = sent();
    ASSERT_EQ(operations.size(), 1);
    const QVariantMap data = operations.first().value("operationData").toMap();
    EXPECT_EQ(data.value("restoreLocation").toString(), *panel->folder);
    EXPECT_EQ(data.value("restoreSetDictionary").toMap(), (QVariantMap{{"notes.txt", true}}));
}

// A legacy account's folder size comes from the web host's script in
// kilobytes.
TEST_F(RestoreOutline, LegacyFolderSizeIsReportedInKilobytes)
{
    signIn(TestAccount::Standard, false);
    User::sharedUser()->setLoggedUserName(QStringLiteral("ann"));
    const QString script = QStringLiteral("/cgi-bin/compute_size_long.cgi");
    server.setReply(script, WebServiceStandIn::Reply::ok("1234 /Docs\n"));
    view.getFolderSize(QStringLiteral("Docs"));
    EXPECT_EQ(view.mOpLabel()->text(), QStringLiteral("Calculating Folder Size... "));
    ASSERT_TRUE(waitForCondition([&] { return !session.clicks.messages().isEmpty(); }));
    EXPECT_EQ(session.clicks.messages(),
              QStringList{"Folder Size: " + HCUtility::formatedFileSizeAsString(QVariant(qint64(1234000)))});
    ASSERT_EQ(server.requestsFor(script).size(), 1);
    EXPECT_EQ(server.requestsFor(script).first().formFields().value("path"), QStringLiteral("/Docs/"));
    EXPECT_EQ(view.getFolderSizeCallCount(), 0);

    // A failed request says so on the message line.
    server.setReply(script, WebServiceStandIn::Reply::ok("nospace"));
    view.getFolderSize(QStringLiteral("Docs"));
    ASSERT_TRUE(waitForCondition(
        [&] { return view.mOutputLabel()->text() == QStringLiteral("Unable to fetch folder size. Try later."); }));
    User::sharedUser()->setZarnUser(true);
}

// The root device's record goes to the daemon once per call.
TEST_F(RestoreOutline, RootDeviceInfoIsSentOnce)
{
    view.deviceController()->mShouldUpdateDeviceInfoInRoot = true;
    view.writeInRootDeviceInfoForUser(QStringLiteral("Alice"),
                                      QVariantMap{{"device_id", "abcdDEV1wxyz"}, {"server_root", "root1"}});
    const QList<QVariantMap> saves = settled(QStringLiteral("SaveRootDeviceInfo"));
    ASSERT_EQ(saves.size(), 1);
    EXPECT_EQ(saves.first().value("data").toMap().value("DeviceInfo").toMap().value("alice").toMap().value("server_root"),
              QStringLiteral("root1"));
}

// The tab with a listed tree, an open folder still loading and a running
// restore, rendered offscreen (scripts/screenshot-restore keeps it).
TEST_F(RestoreOutline, TabWithTreeAndRunningRestoreRendersOffscreen)
{
    listRoot({{"Documents", true}, {"Pictures", true}, {"notes.txt", false, 2048}},
             {{{"Taxes 2023", true}, {"report.pdf", false, 120000}}});
    view.setMenuForRemoteView();
    outline->expand(at("Documents"));
    ASSERT_TRUE(waitForListings(ended, 1));
    outline->expand(at("Pictures"));
    node("Documents")->setCheckBoxState(-1);
    node("Documents/report.pdf")->setCheckBoxState(1);
    view.reloadData();
    deliver(progressMessage(0));
    deliver(progressMessage(1, {{"progressData", QVariantMap{{"elapsedtime", "00:00:42"},
                                                             {"percentage", "63"},
                                                             {"filename", "Documents/report.pdf"},
                                                             {"tansferMode", "Restoring"}}}}));
    view.showProgressView();
    QWidget *tab = view.view();
    tab->resize(900, 560);
    tab->show();
    // The size is not known yet: the bar says so; no line shows a box for nothing.
    const QStringList blanks = WindowFit::blanks(tab);
    EXPECT_TRUE(blanks.isEmpty()) << blanks.join(QLatin1Char('\n')).toStdString();
    const QStringList apartAndWhole = WindowFit::apartAndWhole(tab);
    EXPECT_TRUE(apartAndWhole.isEmpty()) << apartAndWhole.join(QLatin1Char('\n')).toStdString();
    const QImage picture = tab->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(view.isRestoreRunning());
    QTemporaryDir scratch;
    const QString keep = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR");
    const QDir folder(keep.isEmpty() ? scratch.path() : keep);
    QDir().mkpath(folder.path());
    EXPECT_TRUE(picture.save(folder.filePath(QStringLiteral("restore-tab-running.png"))));
    tab->hide();
}

// The buttons take their titles and fills from the named colours; the
// snapshot buttons' titles stay white on their fill, and a change of the
// system's appearance applies the look again without losing them.
TEST_F(RestoreOutline, ButtonsTakeTheNamedColours)
{
    const QColor primary = OVNamedColors::color(QStringLiteral("PrimaryButtonsColor"));
    auto *restore = qobject_cast<SwatchButton *>(view.mRestoreButton());
    ASSERT_TRUE(restore);
    EXPECT_EQ(restore->imageColor(), primary);
    EXPECT_EQ(restore->alternateImageColor(), OVNamedColors::color(QStringLiteral("PrimaryAlternateButtonsColor")));
    EXPECT_EQ(restore->titleColor(), QColor(Qt::white));
    EXPECT_EQ(restore->text(), QStringLiteral("Restore Now"));

    auto *snapshots = qobject_cast<SwatchButton *>(view.snapShotForDedup());
    ASSERT_TRUE(snapshots);
    EXPECT_EQ(snapshots->titleColor(), QColor(Qt::white));
    EXPECT_EQ(snapshots->imageColor(), primary);
    view.restoreInitialise();
    EXPECT_EQ(snapshots->titleColor(), QColor(Qt::white));
    EXPECT_EQ(snapshots->imageColor(), primary);

    restore->setSwatches(Qt::red, Qt::red);
    view.themeChanged();
    EXPECT_EQ(restore->imageColor(), primary);
    EXPECT_EQ(snapshots->titleColor(), QColor(Qt::white));
    EXPECT_EQ(view.mRefreshButton()->property("imageName").toString(), QStringLiteral("refresh_icon"));
    EXPECT_EQ(model->headerData(model->columnOf("Name"), Qt::Horizontal).toString(), QStringLiteral("  My Account"));
}

// The size item of the context menu asks for the clicked folder's size.
TEST_F(RestoreOutline, FolderSizeOfTheClickedFolder)
{
    listRoot({{"Docs", true}, {"notes.txt"}});
    zarn.script({ZarnStandIn::Run::printing({"<item fileSize=\"1234567\" FileCount=\"42\" />\n"})});
    outline->setClickedNode(node("Docs"));
    view.outlineMenuItemChosen(RestoreOutlineRules::Action::GetFolderSize);
    EXPECT_EQ(view.getFolderSizeCallCount(), 1);
    ASSERT_TRUE(waitForCondition([&] { return view.getFolderSizeCallCount() == 0; }));
    ASSERT_FALSE(zarn.received().isEmpty());
    EXPECT_TRUE(zarn.received().last().effectiveArguments().join(' ').contains("/Docs"));
}

// "More ..." sits in the folder-version submenu: a choice there closes the
// menu, then asks about that version and restores it on "Yes".
TEST_F(RestoreOutline, MoreChoiceInTheOpenMenuRestoresThatVersion)
{
    listRoot({{"Docs", true}});
    QStringList steps;
    QObject context;
    QObject::connect(&view, &RemoteViewController::stepTaken, &context, [&](const QString &step) { steps << step; });
    QMenu *menu = view.mZarnMenu();
    outline->setClickedNode(node("Docs"));
    menu->popup(QPoint(0, 0));
    ASSERT_TRUE(waitForCondition([&] { return menu->isVisible(); }));
    session.clicks.script = {"Yes"};
    emit view.xtraRestoreOpt()->activated(1);
    ASSERT_TRUE(waitForCondition([&] { return !steps.isEmpty(); }));
    EXPECT_FALSE(menu->isVisible());
    ASSERT_FALSE(steps.isEmpty());
    EXPECT_EQ(steps.first(), "remote.restoreFolderVersion:4");
    ASSERT_FALSE(session.clicks.messages().isEmpty());
    EXPECT_TRUE(session.clicks.messages().first().contains("'5th Most Recent'"));
}

// The rename command opens the name's editor; a committed edit is handed
// on with the row's node. The placeholder has no name to edit.
TEST_F(RestoreOutline, NameEditorOpensForARowAndHandsTheNameOn)
{
    listRoot({{"Docs", true}, {"notes.txt"}});
    QList<QPair<TreeViewNodePtr, QString>> committed;
    QObject context;
    QObject::connect(model, &RestoreOutlineModel::nameCommitted, &context,
                     [&](const TreeViewNodePtr &row, const QString &name) { committed.append({row, name}); });
    outline->show();
    ASSERT_TRUE(outline->editName(node("notes.txt")));
    auto *editor = outline->viewport()->findChild<QLineEdit *>();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->text(), QStringLiteral("notes.txt"));
    editor->setText(QStringLiteral("renamed.txt"));
    outline->setCurrentIndex(at("Docs"));
    ASSERT_EQ(committed.size(), 1);
    EXPECT_EQ(committed.first().first, node("notes.txt"));
    EXPECT_EQ(committed.first().second, QStringLiteral("renamed.txt"));
    EXPECT_FALSE(outline->editName(view.treeViewController()->mDummyNode()));
    outline->hide();
}
