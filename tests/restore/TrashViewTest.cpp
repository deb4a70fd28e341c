#include "RestoreRequestsFixture.h"

#include "restore/SearchRows.h"
#include "restore/TrashViewController.h"
#include "restore/VersionViewController.h"
#include "storage/operations/ZarnSearchController.h"

#include <QCheckBox>
#include <QProgressBar>
#include <QTableView>

namespace {

// Trash search lines of the utility: names given, row ids counting from first.
QByteArray trashLines(const QStringList &names, int first)
{
    return searchLines(names, first, {.inTrash = true});
}
// count names, the first hidden ones starting with ".".
QStringList trashNames(int count, int hidden, const QString &prefix)
{
    QStringList names;
    // For example, (1000, 5, "a") gives "/Mac/.a0.txt" to "/Mac/.a4.txt" and then "/Mac/a5.txt" to
    // "/Mac/a999.txt", so the hidden rows come first and the last row is a visible one.
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("/Mac/%1%2%3.txt").arg(i < hidden ? "." : "", prefix).arg(i);
    return names;
}

} // namespace

// The trash of a signed-in storage-service account, restoring through the
// restore view to the daemon stand-in and listing through the utility stand-in.
class TrashViewTest : public RestoreRequests {
protected:
    void SetUp() override
    {
        RestoreRequests::SetUp();
        // The device counts as trusted by default, so a restore gets past the check. A test that
        // needs the check to fail sets another reply afterwards.
        server.setReply(kCheck, WebServiceStandIn::Reply::ok(trusted(true)));
        trash.setSession(&session);
        trash.setRemoteView(&view);
        trash.initializers();
        QObject::connect(&trash, &TrashViewController::searchEnded, &context, [this] { ++pages; });
    }
    template <typename Step>
    void runPage(Step step)
    {
        // Read before the step, so a search that ends inside step() still counts. Waiting for a
        // change after the call would miss it.
        const int before = pages;
        step();
        ASSERT_TRUE(waitForCondition([&] { return pages > before; }));
    }
    int shown() const { return int(trash.mSearchResult().size()); }
    ZarnSearchController *engine() { return trash.mTrashSearchController(); }
    QString output() { return trash.mOutputLabel()->text(); }
    // One page of rows listed through the stand-in.
    void listRows(const QStringList &names)
    {
        zarn.script({ZarnStandIn::Run::printing({trashLines(names, 0)})});
        runPage([&] { trash.searchforPathWithRoot("*", "/"); });
    }
    QVariantMap readPlist(int file) { return platform::PropertyList::read(appFile(file)).toMap(); }
    QVariantList readList(int file) { return platform::PropertyList::read(appFile(file)).toList(); }

    // Counts ended listings and is never reset, which is why runPage compares with an earlier
    // value and not with a fixed number.
    int pages = 0;
};

TEST_F(TrashViewTest, PagesAreFullByTheirOwnSkippedRowsAndComeBackFromTheArchive)
{
    // 995 shown and 5 hidden make a full page, on the second page as on the
    // first (counted over the whole listing, the second would look short).
    zarn.script({ZarnStandIn::Run::printing({trashLines(trashNames(1000, 5, "a"), 0)}),
                 ZarnStandIn::Run::printing({trashLines(trashNames(1000, 5, "b"), 1000)}),
                 ZarnStandIn::Run::printing({trashLines(trashNames(250, 0, "c"), 2000)})});
    runPage([&] { trash.searchforPathWithRoot("*", "/"); });
    EXPECT_EQ(shown(), 995);
    // Next depends on shown plus skipped rows: 995 + 5 = 1000 means more may follow, although
    // fewer than 1000 are visible.
    EXPECT_TRUE(trash.nextPageButton()->isEnabled());
    EXPECT_FALSE(trash.previousPageButton()->isEnabled());
    EXPECT_EQ(output(), "1 - 995 items");
    EXPECT_TRUE(trash.mPutbackFileBtn()->isEnabled());

    runPage([&] { trash.NavigateContent(1); });
    EXPECT_EQ(shown(), 995);
    EXPECT_TRUE(engine()->mSearchShouldContinue());
    EXPECT_TRUE(trash.nextPageButton()->isEnabled());
    // Numbers follow the page, not the rows shown before it: the second page starts at 1001 even
    // though the first ended at 995, and ends at 1000 + 995.
    EXPECT_EQ(output(), "1001 - 1995 items");

    runPage([&] { trash.NavigateContent(1); });
    EXPECT_EQ(shown(), 250);
    EXPECT_FALSE(trash.nextPageButton()->isEnabled());
    EXPECT_EQ(output(), "2001 - 2250 items");
    ASSERT_EQ(zarn.received().size(), 3);
    // The second page carried row ids 1000 to 1999, and the third run has to name the last of them
    // to continue from there.
    EXPECT_TRUE(zarn.received().at(2).effectiveArguments().join(' ').contains("1999"));

    // Back through the archive, no further run; back from the first page
    // only disables the previous segment.
    trash.NavigateContent(0);
    EXPECT_EQ(engine()->mCurrentPageIndex(), 1);
    EXPECT_EQ(output(), "1001 - 1995 items");
    EXPECT_EQ(SearchRows::byteSize(trash.mSearchResult().first()), 2048) << "archived rows keep their size";
    trash.NavigateContent(0);
    // The step before this one already reached index 0, so this one must leave the index and the
    // label as they are.
    trash.NavigateContent(0);
    EXPECT_EQ(engine()->mCurrentPageIndex(), 0);
    EXPECT_FALSE(trash.previousPageButton()->isEnabled());
    EXPECT_EQ(output(), "1 - 995 items");
    // Still the three runs of the way forward, so all steps back were served without the utility.
    EXPECT_EQ(zarn.received().size(), 3);
}

TEST_F(TrashViewTest, AnEmptyNextPageShowsThePreviousAndAnEmptyKeyListsNothing)
{
    // A full first page enables Next although nothing follows. Only the empty second reply shows
    // that the listing has ended.
    zarn.script({ZarnStandIn::Run::printing({trashLines(trashNames(1000, 0, "a"), 0)}), ZarnStandIn::Run::printing({})});
    runPage([&] { trash.searchforPathWithRoot("*", "/"); });
    runPage([&] { trash.NavigateContent(1); });
    // The index steps back with the rows. Left at 1, the label and the next navigation would
    // belong to a page that has no rows.
    EXPECT_EQ(engine()->mCurrentPageIndex(), 0);
    EXPECT_EQ(shown(), 1000);
    EXPECT_FALSE(trash.nextPageButton()->isEnabled());
    trash.NavigateContent(1);
    EXPECT_EQ(zarn.received().size(), 2) << "the last page asks nothing more";

    trash.searchforPathWithRoot("", "/");
    EXPECT_EQ(zarn.received().size(), 2) << "an empty key lists nothing";
    zarn.script({ZarnStandIn::Run::printing({})});
    // A single space is not an empty key: it starts a run for the given folder. The run returns
    // nothing, and with no earlier page to fall back on the placeholder is shown.
    runPage([&] { trash.searchforPathWithRoot(" ", "/Mac/Docs/"); });
    EXPECT_EQ(zarn.received().size(), 3) << "View Trash's blank key lists the folder";
    EXPECT_EQ(trash.searchedRoot(), "/Mac/Docs/");
    EXPECT_EQ(shown(), 0);
    EXPECT_FALSE(trash.itemsPlaceHolder()->isHidden());
    EXPECT_FALSE(trash.nextPageButton()->isEnabled());
    EXPECT_FALSE(trash.previousPageButton()->isEnabled());
}

TEST_F(TrashViewTest, RestoreNowReplacesTheOnlineSetAndSendsTheTrashKind)
{
    listRows({"/Mac/a.txt", "/Mac/b.txt", "/Mac/c.txt"});
    // With nothing checked the press must stop before any file is written, so the restore set file
    // does not exist yet.
    trash.DownloadButton();
    EXPECT_EQ(session.clicks.messages().last(), "Please select a file that you wish to restore.");
    EXPECT_FALSE(QFileInfo::exists(appFile(ApplicationFile::RestoresetPath)));

    trash.toggleCheckBoxState(0);
    trash.toggleCheckBoxState(2);
    EXPECT_EQ(trash.checkAllButton()->checkState(), Qt::PartiallyChecked);
    trash.DownloadButton();
    // Only the two checked rows are in the set, and true marks each as a file. The size list names
    // the same paths in the same order.
    EXPECT_EQ(readPlist(ApplicationFile::RestoresetPath), (QVariantMap{{"/Mac/a.txt", true}, {"/Mac/c.txt", true}}));
    EXPECT_EQ(readList(ApplicationFile::RestoreSetSizePath),
              (QVariantList{QVariantMap{{"FileName", "/Mac/a.txt"}, {"FileType", "File"}, {"fileSize", "2048"}},
                            QVariantMap{{"FileName", "/Mac/c.txt"}, {"FileType", "File"}, {"fileSize", "2048"}}}));
    const QList<QVariantMap> operations = sent();
    ASSERT_EQ(operations.size(), 1);
    EXPECT_EQ(operations.first().value("operationType").toInt(), 2);
    EXPECT_EQ(operations.first().value("operationDetailedType").toInt(), 3);
    EXPECT_TRUE(view.isTrashSearchRestore());
    // Stays disabled from the press until the restore ends, which the success call further down
    // brings about.
    EXPECT_FALSE(trash.mRestoreButton()->isEnabled());

    trash.showProgressView();
    EXPECT_TRUE(trash.isProgressViewShown());
    EXPECT_TRUE(trash.mRestoreDestinationLabel()->isHidden());
    // Set by hand to put the view in the middle of a restore. The slot is called directly, past
    // the disabled button, and must answer with an alert.
    view.setIsRestoreRunning(true);
    trash.DownloadButton();
    EXPECT_EQ(session.titles.last(), "Restore in progress");
    // One call has to undo the whole running state: button and tooltip, progress pane, and the
    // running flag of the shared restore view. It reports a single end.
    trash.operationDidFinishSuccessfully({});
    EXPECT_TRUE(trash.mRestoreButton()->isEnabled());
    EXPECT_EQ(trash.mRestoreButton()->toolTip(), "Restore files");
    EXPECT_FALSE(trash.isProgressViewShown());
    EXPECT_FALSE(view.isRestoreRunning());
    EXPECT_EQ(ends, QStringList{"trash.success"});
}

// "Show Versions" lists the trashed file's versions into the view's table;
// a chosen version is restored with the trash's kind, and without one the
// checked rows are.
TEST_F(TrashViewTest, AVersionRowRestoresThatVersionAndTheTableAloneRestoresTheChecks)
{
    VersionViewController versions;
    trash.setVersionView(&versions);
    listRows({"/Mac/a.txt"});
    trash.toggleCheckBoxState(0);
    // Columns are padded with spaces, and the newest version comes first, so row 0 is version 2.
    zarn.script({ZarnStandIn::Run::printing({"[2024/03/04 05:06:07][  1536][ 2]\n[2024/02/01 08:00:00][  1024][ 1]\n"})});
    trash.ShowVersionHistory(0);
    ASSERT_TRUE(waitForCondition([&] { return versions.versionsArray().size() == 2; }));
    EXPECT_TRUE(versions.isVersionHistoryProgressHidden());
    EXPECT_TRUE(trash.isVersionViewShown());
    EXPECT_EQ(versions.fileLabel(), "Versions of file: /Mac/a.txt");
    // A version listing goes through the same utility, so the arguments tell it apart from a
    // search. Both options are needed to get the versions of a trashed file.
    const QStringList asked = zarn.received().last().effectiveArguments();
    EXPECT_TRUE(asked.contains("--version-info") && asked.contains("--trash")) << asked.join(' ').toStdString();

    trash.DownloadButton();
    QList<QVariantMap> operations = sent();
    ASSERT_EQ(operations.size(), 1) << "no version row chosen: the checked rows";
    EXPECT_EQ(operations.first().value("operationDetailedType").toInt(), 3);
    // Ends the first restore, so that the next press starts a new one and is not taken for a
    // second restore during a running one.
    trash.operationDidCancel(QVariant());

    versions.setSelectedVersionRow(0);
    trash.DownloadButton();
    EXPECT_TRUE(view.isRestoreRunning());
    // The table leaves the pane, and the version goes out with the trash's kind.
    operations.clear();
    ASSERT_TRUE(waitForCondition([&] {
        operations += sent();
        return !operations.isEmpty();
    }));
    ASSERT_EQ(operations.size(), 1);
    // A chosen version is sent as detailed type 7, where the checked rows above went out as 3,
    // although row 0 of the trash is still checked.
    EXPECT_EQ(operations.first().value("operationDetailedType").toInt(), 7);
    const QVariantMap data = operations.first().value("operationData").toMap();
    EXPECT_EQ(data.value("versionRestoreFileName").toString(), "/Mac/a.txt");
    // This is the version number from the listing, not the selected row, which was 0.
    EXPECT_EQ(data.value("versionForRestore").toInt(), 2);

    // A failed listing says so in the table, and why.
    zarn.script({ZarnStandIn::Run::failing("ovzarn error: busy\n")});
    trash.ShowVersionHistory(0);
    ASSERT_TRUE(waitForCondition(
        [&] { return versions.fileLabel() == "Unable to fetch versions. Try again.\nReason: ovzarn error: busy"; }));
    // The two versions listed earlier must be gone, or a row of the old listing could still be
    // chosen under the failure text.
    EXPECT_TRUE(versions.versionsArray().isEmpty());
}

// Restore Now writes the online restore set the daemon reads; when it cannot,
// nothing is sent: the files would name an earlier restore's items.
TEST_F(TrashViewTest, ARestoreSetThatCannotBeWrittenSendsNothing)
{
    listRows({"/Mac/a.txt"});
    trash.toggleCheckBoxState(0);
    // Puts a directory that is not empty where the restore set file belongs, so no file can be
    // written at that path or moved over it.
    ASSERT_TRUE(QDir().mkpath(appFile(ApplicationFile::RestoresetPath) + "/held"));
    trash.DownloadButton();
    EXPECT_TRUE(sent().isEmpty());
    ASSERT_EQ(session.clicks.messages().size(), 1);
    // Only the start of the message is compared, so the rest of its wording may change freely.
    EXPECT_TRUE(session.clicks.messages().first().startsWith("The restore was not started"));
    // The shared restore view must not be marked for a trash restore that never began, and the
    // button has to be ready for another try.
    EXPECT_FALSE(view.isTrashSearchRestore());
    EXPECT_TRUE(trash.mRestoreButton()->isEnabled());
}

TEST_F(TrashViewTest, ARestoreAbandonedAtTheTrustedDeviceStepGivesRestoreNowBack)
{
    // Replaces the trusted reply given in SetUp, so the restore stops at the device check, before
    // anything reaches the daemon.
    server.setReply(kCheck, WebServiceStandIn::Reply::withStatus(500));
    listRows({"/Mac/a.txt"});
    trash.toggleCheckBoxState(0);
    trash.DownloadButton();
    EXPECT_EQ(session.clicks.messages().last(), "Failed to continue with restore. Try again.");
    EXPECT_TRUE(trash.mRestoreButton()->isEnabled());
    // Giving up counts as a cancelled restore and is reported once. The button is enabled again by
    // the same path.
    EXPECT_EQ(ends, QStringList{"trash.cancel"});
    EXPECT_TRUE(sent().isEmpty());
}

TEST_F(TrashViewTest, ListingFailuresAskForTheirOwnSteps)
{
    QStringList asked;
    // Each request the view can make is noted as a word, so a case can also show that no other
    // step was asked for.
    QObject::connect(&trash, &TrashViewController::performLogOutOnAccountCancelRequested, &context,
                     [&] { asked << "sign-out"; });
    QObject::connect(&trash, &TrashViewController::checkForDevicesRequested, &context, [&] { asked << "devices"; });
    QObject::connect(&trash, &TrashViewController::ShowAlertForEncryptionVerificationRequested, &context,
                     [&] { asked << "key"; });
    // Error text and the steps it must ask for. An ordinary network failure asks for none, but
    // still has to end the listing state.
    const QList<std::pair<QString, QStringList>> cases = {
        {"your account has been cancelled", {"sign-out"}},
        {"failed to get the device information", {"devices"}},
        {"Invalid device id", {"devices"}},
        {"encryption verification failed", {"key"}},
        {"network down", {}},
    };
    for (const auto &[text, expected] : cases) {
        SCOPED_TRACE(text.toStdString());
        asked.clear();
        // Puts the view into its busy state first. Otherwise the checks for a hidden progress bar
        // and an enabled button could pass without the failure handler doing anything.
        trash.startAnimation();
        trash.searchDidFailWithError(text, engine());
        EXPECT_EQ(asked, expected);
        EXPECT_TRUE(trash.mContinuousProgress()->isHidden());
        EXPECT_TRUE(trash.mDeleteForeverBtn()->isEnabled());
    }
}

TEST_F(TrashViewTest, MessagesCheckAllAndTheVersionsItem)
{
    listRows({"/Mac/a.txt", "/Mac/b.txt"});
    EXPECT_TRUE(trash.validateVersionsMenuItem(0));
    // -1 stands for no row, where there is no file whose versions could be listed.
    EXPECT_FALSE(trash.validateVersionsMenuItem(-1));
    trash.checkAllButton()->click();
    EXPECT_EQ(trash.checkAllButton()->checkState(), Qt::Checked);
    EXPECT_EQ(trash.mSearchResult().at(1).checkBoxState(), 1);
    // Unchecking one of two rows leaves the box mixed. From there checkUncheckAllNodes() checks
    // the remaining row and does not clear the other, so only a full box would turn the rows off.
    trash.toggleCheckBoxState(1);
    EXPECT_EQ(trash.checkAllButton()->checkState(), Qt::PartiallyChecked);
    trash.checkUncheckAllNodes();
    EXPECT_EQ(trash.mSearchResult().at(1).checkBoxState(), 1) << "a mixed box turns all on";

    // The two messages land in different labels: an error goes to the operation line under a
    // general wording, while a missing selection reveals its own label.
    trash.DisplayMessage("Error: unauthorized user");
    EXPECT_EQ(trash.mOpLabel()->text(), "Unexpected error");
    trash.DisplayMessage("No items selected");
    EXPECT_FALSE(trash.noItemSelectedLbl()->isHidden());
    trash.onlineHelp();
    ASSERT_FALSE(session.openedPages.isEmpty());
    EXPECT_TRUE(session.openedPages.last().toString().endsWith("/help/Mac/trash.htm"));
}
