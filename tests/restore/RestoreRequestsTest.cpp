/*
 * Checks what the restore view asks of the daemon, and when it must ask nothing. The starting
 * points are a direct send by type, a drag-out, the Restore Now button and the trusted device
 * check; each ends in the core operations that the fixture's sent returns. Tests that need tree
 * items load a listing and wait for it first, then script the trust answer. Refusals are
 * recognised by an empty list of operations, the message shown and the view's flags. The account
 * and drive settings are partly shared state, so the loops set them anew in each round.
 */
#include "RestoreRequestsFixture.h"

// Restores asked of the daemon.

// Each restore type in each mode, whole as the daemon receives it.
TEST_F(RestoreRequests, TypeTimesModeSendsTheWholeOperation)
{
    // The account and target a restore runs under. Dedup and DedupSnapshot share the account kind
    // and differ only in the snapshot flag.
    enum Mode { Online, Drive, Dedup, DedupSnapshot, NewDatabase };
    struct Case {
        int type;
        Mode mode;
        int operationType;
        int kind;
        // What operationData must hold besides restoreLocation, which is expected in each case.
        QVariantMap extra;
    };
    const QString drive = platform::MountRoot::volumePath(QStringLiteral("Drive"));
    // Converted with the application's own helper, so the cases check that the date is carried
    // along, not how it is converted.
    const QString end = HCUtility::convertDateFormatToUnix(QStringLiteral("01-15-2024 10:00:00"));
    const QVariantMap device{{"deviceID", "{dev}"}, {"nickName", "Mac"}};
    // The first map is taken by value, so version0 and device stay unchanged however often they
    // are combined.
    auto with = [](QVariantMap a, const QVariantMap &b) {
        for (auto it = b.cbegin(); it != b.cend(); ++it)
            a.insert(it.key(), it.value());
        return a;
    };
    // The 7 is the selected tag set further down; version restores carry it, and the other types
    // must not.
    const QVariantMap version0{{"versionRestoreType", 0}, {"versionForRestore", 7}};
    // For types 0 and 3 the mode changes the numbers: a drive gives operation type 3, and a dedup
    // snapshot gives kind 5. Type 3, for example, goes out as kind 2 online, 10 on a drive and 5
    // from a snapshot.
    const Case cases[] = {
        {0, Online, 2, 6, version0},
        {0, Drive, 3, 6, with(version0, {{"localBackupDestination", drive}})},
        {0, DedupSnapshot, 2, 5, with(with(version0, device), {{"snapShotEndDate", end}})},
        {3, Online, 2, 2, {}},
        {3, Drive, 3, 10, {{"localBackupDestination", drive}}},
        {3, Dedup, 2, 2, device},
        {3, DedupSnapshot, 2, 5, with(device, {{"snapShotEndDate", end}})},
        {4, Online, 2, 3, {}},
        {5, Dedup, 2, 3, device},
        {5, NewDatabase, 2, 3, {{"newDBZarn", "1"}}},
        // A search or trash restore never takes the snapshot kind: their
        // items are in their own files.
        {6, DedupSnapshot, 2, 4, device},
        {7, Online, 2, 4, {}},
        {4, DedupSnapshot, 2, 3, device},
    };
    view.setSelectedTag(7);
    view.selectLocalRestoreDevicePopup()->addItem(QStringLiteral("Drive"));
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << " mode " << c.mode);
        const bool dedup = c.mode == Dedup || c.mode == DedupSnapshot;
        // Each setting is written in each round, also when it is off, so nothing from the previous
        // case carries over.
        HCUtility::setUserTypeWithDedupState(dedup);
        User::sharedUser()->setIsNewDBZarnUser(c.mode == NewDatabase);
        view.setMIsLocalDiskRestore(c.mode == Drive);
        view.setIsSnapShotForDedup(c.mode == DedupSnapshot);
        view.setEndDate(QStringLiteral("01-15-2024 10:00:00"));
        // Left empty outside dedup. The full comparison below then fails if a deviceID or nickName
        // slips into an ordinary account's operation.
        view.setMRestoreDeviceId(dedup ? QStringLiteral("{dev}") : QString());
        view.setMRestoreNickName(dedup ? QStringLiteral("Mac") : QString());
        view.sendDaemonOperationDataFortype(c.type);
        const QList<QVariantMap> operations = sent();
        // Fatal, because the next line takes the first element and an empty list has none.
        ASSERT_EQ(operations.size(), 1);
        const QVariantMap &op = operations.first();
        EXPECT_EQ(op.value("operationType").toInt(), c.operationType);
        EXPECT_EQ(op.value("operationDetailedType").toInt(), c.kind);
        EXPECT_EQ(op.value("actionType").toInt(), 0);
        EXPECT_EQ(op.value("serverType").toInt(), dedup ? 1 : 0);
        EXPECT_EQ(op.value("operationStartType").toInt(), 0);
        EXPECT_EQ(op.value("userName").toString(), User::sharedUser()->UserName());
        // Compares the whole map, so a leftover key from another mode is caught as well as a
        // missing one.
        EXPECT_EQ(op.value("operationData").toMap(), with({{"restoreLocation", "/restore/here"}}, c.extra));
    }
    // Types another view builds, and types outside the table, send nothing here.
    for (int type : {1, 2, 9, -1})
        view.sendDaemonOperationDataFortype(type);
    // One look after the four calls is enough, since it would gather whatever any of them had
    // sent.
    EXPECT_TRUE(sent().isEmpty());
}

// The drag-out carries its items and the drop folder, whatever the label says.
TEST_F(RestoreRequests, DragOutCarriesTheKnownItemsAndTheDropFolder)
{
    // One folder and one file: restype 0 is expected back as Folder and restype 1 as File in the
    // sizes sent below.
    server.setReplies(QStringLiteral("/sc/zarn/browseFolder"),
                      {WebServiceStandIn::Reply::ok(R"(<?xml version="1.0"?><tree message="SUCCESS">)"
                                                    R"(<item resname="Docs" ver="1" size="0" restype="0" lmd="2024/01/15 10:00:00"/>)"
                                                    R"(<item resname="a.txt" ver="4" size="12" restype="1" lmd="2024/01/15 10:00:00"/>)"
                                                    R"(</tree>)")});
    Emissions ended(&view, &RemoteViewController::listingEnded);
    view.initializers();
    // The table is read right after this, and the nodes are there only once the listing has ended.
    ASSERT_TRUE(waitForListings(ended, 1));
    TreeViewController *tree = view.treeViewController();
    const TreeViewNodePtr a = tree->mMapTable().value("a.txt");
    const TreeViewNodePtr docs = tree->mMapTable().value("Docs");
    ASSERT_TRUE(a && docs);
    // A node the tree no longer knows is left out.
    const auto stray = std::make_shared<TreeViewNode>(QStringLiteral("gone.txt"), nullptr, 0, false, QStringLiteral("1"),
                                                      QStringLiteral("1"), QVariant());
    server.setReply(kCheck, WebServiceStandIn::Reply::ok(trusted(true)));
    view.restoreFileFrom({a, docs, stray}, QStringLiteral("/drop/folder"));
    const QList<QVariantMap> operations = sent();
    ASSERT_EQ(operations.size(), 1);
    const QVariantMap data = operations.first().value("operationData").toMap();
    EXPECT_EQ(operations.first().value("operationDetailedType").toInt(), 2);
    EXPECT_EQ(data.value("restoreLocation").toString(), "/drop/folder");
    // The value tells files from folders, true for a.txt and false for Docs. The stray node must
    // appear neither here nor in the list of sizes.
    EXPECT_EQ(data.value("restoreSetDictionary").toMap(), (QVariantMap{{"a.txt", true}, {"Docs", false}}));
    EXPECT_EQ(data.value("restoreSetSize").toList(),
              (QVariantList{QVariantMap{{"FileName", "a.txt"}, {"FileType", "File"}, {"fileSize", "12"}},
                            QVariantMap{{"FileName", "Docs"}, {"FileType", "Folder"}, {"fileSize", "0"}}}));
    EXPECT_TRUE(view.isDragDropRestore());
    // The count is back at 0 once the operation is out, while the drag-out flag stays raised for
    // the restore that follows.
    EXPECT_EQ(view.draggedFileCount(), 0);
}

// Without the sign-in file nothing goes out and the view is idle again; a
// stop that was not sent shows the restore running again.
TEST_F(RestoreRequests, NotSentStartIsIdleAgainAndNotSentStopRunsAgain)
{
    // The fixture does not connect this signal, so the test passes it on to the view itself;
    // without it the view would not learn that its operation stayed behind.
    QObject::connect(&session.daemon(), &DaemonClient::coreOperationNotSent, &context,
                     [this](const QVariantMap &operation, const QString &message) {
                         view.didFailToSendCoreOperation(operation, message);
                     });
    QFile::remove(OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::LoginDetailsFilePath));
    // Puts the view in the state of a search restore that has just begun, so that each flag and
    // the button have something to go back from.
    view.setIsSearchRestore(true);
    view.setIsSnapShotRestoreRunning(true);
    view.mRestoreButton()->setEnabled(false);
    view.sendDaemonOperationDataFortype(6);
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_FALSE(view.isRestoreRunning());
    EXPECT_FALSE(view.isSearchRestore());
    EXPECT_FALSE(view.isSnapShotRestoreRunning());
    EXPECT_TRUE(view.mRestoreButton()->isEnabled());
    // The search view is told of a cancel, not a failure, since the restore never began.
    EXPECT_EQ(ends, QStringList{"search.cancel"});
    ASSERT_EQ(session.clicks.messages().size(), 1);
    EXPECT_TRUE(session.clicks.messages().first().startsWith("The restore could not be started."));

    ends.clear();
    view.setIsRestoreRunning(true);
    // Gives the failed stop a view it could wrongly inform. The list of ends must stay empty, as
    // the restore is still going on.
    view.setIsSearchRestore(true);
    view.stopProcess();
    EXPECT_TRUE(view.isRestoreRunning());
    EXPECT_TRUE(view.isProgressViewShown());
    EXPECT_FALSE(view.mRestoreButton()->isEnabled());
    EXPECT_TRUE(ends.isEmpty());
    EXPECT_TRUE(session.clicks.messages().last().startsWith("The restore could not be stopped."));
}

// Restore Now's refusals and its one request.
TEST_F(RestoreRequests, RestoreNowRefusesOrSendsOnce)
{
    server.setReplies(QStringLiteral("/sc/zarn/browseFolder"), {WebServiceStandIn::Reply::ok(restRows({"a.txt"}))});
    Emissions ended(&view, &RemoteViewController::listingEnded);
    view.initializers();
    ASSERT_TRUE(waitForListings(ended, 1));
    server.setReply(kCheck, WebServiceStandIn::Reply::ok(trusted(true)));

    // Nothing checked: nothing sent.
    view.RstoreFileFromServer();
    EXPECT_EQ(session.clicks.messages().last(), "Please select a file/folder that you wish to restore.");
    // A restore running.
    view.setIsRestoreRunning(true);
    // Still nothing is checked in the tree, yet the message is about the running restore; that
    // check therefore comes before the one for a selection. The two drive refusals below come
    // before it too.
    view.RstoreFileFromServer();
    EXPECT_EQ(session.clicks.messages().last(), "Unable to proceed as another instance of the restore operation is underway.");
    EXPECT_EQ(session.titles.last(), "Restore in progress");
    view.setIsRestoreRunning(false);
    // Re-indexing a drive.
    view.setMIsLocalDiskRestore(true);
    view.selectLocalRestoreDevicePopup()->addItem(QStringLiteral("Drive"));
    // The drive's folder has to exist here, so that re-indexing is the only obstacle; it is
    // removed again for the ejected case.
    QDir().mkpath(platform::MountRoot::volumePath("Drive"));
    session.state().flags.mIsReIndexInProgress = true;
    view.RstoreFileFromServer();
    EXPECT_EQ(session.clicks.messages().last(), "Unable to proceed as database re-indexing is underway.");
    session.state().flags.mIsReIndexInProgress = false;
    // An ejected drive.
    QDir(platform::MountRoot::volumePath("Drive")).removeRecursively();
    view.RstoreFileFromServer();
    EXPECT_EQ(session.clicks.messages().last(), "Unable to proceed as destination volume ejected.");
    view.setMIsLocalDiskRestore(false);
    // Looks back over the four refusals at once.
    EXPECT_TRUE(sent().isEmpty());

    // A checked item: one request, a double click starts no second one.
    view.treeViewController()->toggleCheckboxStateforNode(view.treeViewController()->mMapTable().value("a.txt"));
    // Delivers two full clicks in a row. The single operation counted below shows that the second
    // one is swallowed.
    doubleClick(view.mRestoreButton());
    const QList<QVariantMap> operations = sent();
    ASSERT_EQ(operations.size(), 1);
    EXPECT_EQ(operations.first().value("operationDetailedType").toInt(), 2);
    // Two numberings meet here: the view remembers the requested type 3, and the daemon is sent
    // kind 2 for it.
    EXPECT_EQ(view.restoreOperationType(), 3);
    EXPECT_EQ(view.mRestoreFilesList(), QStringList{"a.txt"});

    // A selected version row restores that version instead.
    VersionViewController versions;
    view.setVersionViewController(&versions);
    // The version is the text "5" in the row and arrives as the number 5 in versionForRestore.
    versions.setVersionsArray({FileSystemNode(QStringLiteral("/a.txt"), QStringLiteral("1 KB"), QString(), true,
                                              QStringLiteral("5"))});
    view.showVersionView();
    versions.setSelectedVersionRow(0);
    // a.txt is still checked in the tree, so this call could restore either; the selected row in
    // the shown version view wins.
    view.RstoreFileFromServer();
    const QList<QVariantMap> versionOperations = sent();
    ASSERT_EQ(versionOperations.size(), 1);
    EXPECT_EQ(versionOperations.first().value("operationData").toMap().value("versionRestoreType").toInt(), 1);
    EXPECT_EQ(versionOperations.first().value("operationData").toMap().value("versionForRestore").toInt(), 5);
}

// A computer that is not trusted waits for its code; the last requested type
// resumes; the window counts as visible while it is open.
TEST_F(RestoreRequests, TrustedDeviceWindowHoldsTheLastRequestedType)
{
    server.setReply(kCheck, WebServiceStandIn::Reply::ok(trusted(false)));
    server.setReply(QStringLiteral("/orvane/login/trusted/send/otp"), WebServiceStandIn::Reply::ok(R"({"message":"SUCCESS"})"));
    bool wasVisible = false;
    // An empty function keeps the window from sounding during the run.
    view.trustedDeviceCheck()->setBeep([] {});
    TrustedDeviceWindow *window = view.trustedDeviceCheck()->twoStepVerificationWindow();
    // Inside the window's modal session: the view reports it, a second start
    // only raises it, and closing it abandons the restore.
    QObject::connect(
        window, &TrustedDeviceWindow::shown, window,
        [&] {
            // Runs while the outer start is still waiting on the window, the only time the view
            // can report it as visible.
            wasVisible = view.isTrustedDeviceWindowVisible();
            view.startRestoreOperationWithType(7);
            // Closing ends the modal session and lets the outer call return. The queued connection
            // makes this run from the window's event loop, after it has been shown, and the single
            // shot keeps it from running twice.
            window->close();
        },
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    view.setIsSearchRestore(true);
    // Does not return until the window has closed, so the connection above has to exist
    // beforehand.
    view.startRestoreOperationWithType(6);
    EXPECT_TRUE(wasVisible);
    EXPECT_FALSE(view.isTrustedDeviceWindowVisible());
    // The type 7 asked for while the window was open did not replace the first request.
    EXPECT_EQ(view.restoreOperationType(), 6);
    EXPECT_EQ(ends, QStringList{"search.cancel"});
    EXPECT_TRUE(sent().isEmpty());
}

// Restore Now after the restore set could not be written: the daemon would
// restore the items the files held before, so nothing is sent and the user
// is told why; once the files can be written the restore goes out.
TEST_F(RestoreRequests, RestoreNowSendsNothingWhenTheSetCannotBeWritten)
{
    server.setReplies(QStringLiteral("/sc/zarn/browseFolder"),
                      {WebServiceStandIn::Reply::ok(R"(<?xml version="1.0"?><tree message="SUCCESS">)"
                                                    R"(<item resname="b.txt" ver="4" size="12" restype="1" lmd="2024/01/15 10:00:00"/>)"
                                                    R"(<item resname="a.txt" ver="4" size="12" restype="1" lmd="2024/01/15 10:00:00"/>)"
                                                    R"(<item resname="Docs" ver="1" size="0" restype="0" lmd="2024/01/15 10:00:00"/>)"
                                                    R"(</tree>)")});
    server.setReply(kCheck, WebServiceStandIn::Reply::ok(trusted(true)));
    Emissions ended(&view, &RemoteViewController::listingEnded);
    view.initializers();
    ASSERT_TRUE(waitForListings(ended, 1));
    TreeViewController *tree = view.treeViewController();
    tree->toggleCheckboxStateforNode(tree->mMapTable().value("a.txt"));
    // Makes sure the first toggle really wrote the file at this path; blocking a path that is not
    // used would prove nothing.
    ASSERT_TRUE(QFileInfo::exists(appFile(ApplicationFile::RestoresetPath)));
    // The set file cannot be replaced: a folder stands in its place.
    const QString setFile = appFile(ApplicationFile::RestoresetPath);
    ASSERT_TRUE(QFile::remove(setFile));
    // The inner folder keeps the obstacle from being empty, so it cannot be removed as an empty
    // folder, and a file cannot be renamed over a folder.
    ASSERT_TRUE(QDir().mkpath(setFile + "/held"));
    // Moves the selection from a.txt to b.txt while the file cannot follow, so what the user sees
    // and what could be stored now differ.
    tree->toggleCheckboxStateforNode(tree->mMapTable().value("a.txt"));
    tree->toggleCheckboxStateforNode(tree->mMapTable().value("b.txt"));

    view.RstoreFileFromServer();
    EXPECT_TRUE(sent().isEmpty());
    ASSERT_EQ(session.clicks.messages().size(), 1);
    EXPECT_TRUE(session.clicks.messages().first().startsWith("The restore was not started"))
        << session.clicks.messages().first().toStdString();
    EXPECT_FALSE(view.isRestoreRunning());
    // The button stays usable, because the same restore is tried again below once the path is
    // free.
    EXPECT_TRUE(view.mRestoreButton()->isEnabled());
    // An older version of a folder is restored from the same files.
    view.setClickedNode(tree->mMapTable().value("Docs"));
    view.comboBoxSelectionIsChanging();
    view.restoreFolderVersion(3);
    EXPECT_TRUE(sent().isEmpty());
    // One more message than before: each refused attempt tells the user once.
    EXPECT_EQ(session.clicks.messages().size(), 2);
    EXPECT_FALSE(view.isFolderVersionRestore());

    ASSERT_TRUE(QDir(setFile).removeRecursively());
    // Nothing is toggled again after the obstacle is gone, so the set on disk must be written as
    // part of this attempt.
    view.RstoreFileFromServer();
    ASSERT_EQ(sent().size(), 1);
    // Only b.txt is stored, the selection as it stood when the write failed; a.txt from the first
    // toggle must not come back.
    EXPECT_EQ(platform::PropertyList::read(setFile).toMap(), (QVariantMap{{"b.txt", true}}));
}
