#include "ZarnControllerTestSupport.h"

#include "storage/operations/OVRenameController.h"
#include "storage/operations/OVRenameControllerDelegate.h"

namespace {

// Records every call as one text, in order.
class RestoreView : public QObject, public OVRenameControllerDelegate {
public:
    void renameDidStart(OVRenameController *) override { calls << "start"; }
    void renameDidReceiveDataNewPath(const QString &o, const QString &n) override { calls << "renamed " + o + " " + n; }
    // Leaves out the new path, so an expected text holds the old path and the reason.
    void renameDidReceiveErrorsForOldPathToNewPathForObj(const QString &e, const QString &o, const QString &,
                                                         OVRenameController *) override
    {
        calls << "refused " + o + " " + e;
    }
    void renameDidFailWithError(const QString &e, OVRenameController *) override { calls << "failed " + e; }
    // The overload with a list line gets a prefix of its own, so a test can tell which of the two
    // failure calls was made.
    void renameDidFailWithError(const QString &e, OVRenameController *, const QString &line) override
    {
        calls << "utility failed " + e + " | " + line;
    }
    void renameDidFinishSuccessfully(OVRenameController *) override { calls << "succeeded"; }
    void renameDidCancel(OVRenameController *) override { calls << "cancelled"; }
    void renameDiDFinish(OVRenameController *) override { calls << "finish"; }

    // Counts entries that are exactly "finish". It restarts from 0 when a test clears the list.
    int finished() const { return int(calls.count("finish")); }
    QStringList calls;
};

// Builds the list of maps that the controller takes. Pairs in a list keep their order and may
// repeat an old name, which a map would not allow.
QVariantList items(const QList<QPair<QString, QString>> &pairs)
{
    QVariantList list;
    for (const auto &pair : pairs)
        list << QVariantMap{{"OriginalPath", pair.first}, {"RenamedPath", pair.second}};
    return list;
}

// Values go in as they are, without escaping, so a name or description passed here must hold no
// quote or angle bracket.
QByteArray resultLine(const char *status, const char *oldName, const char *newName, const char *desc = "")
{
    return QByteArray("<item op_status=\"") + status + "\" oldname=\"" + oldName + "\" newname=\"" + newName
        + "\" desc=\"" + desc + "\" />\n";
}

class OVRenameControllerTest : public ZarnControllerTest {
protected:
    void SetUp() override
    {
        ZarnControllerTest::SetUp();
        controller.setExecutorPath(utility());
        controller.setDelegate(&view);
    }
    // The number is the total of finished runs in the list, not of further ones. A timeout fails
    // the test, but the assertion leaves only this helper, so the checks after it still run and
    // show what was recorded.
    void finish(int runs = 1) { ASSERT_TRUE(waitForCondition([&] { return view.finished() >= runs; })); }

    RestoreView view;
    OVRenameController controller;
};

TEST_F(OVRenameControllerTest, ListLinesWithThumbnails)
{
    struct Case {
        const char *from;
        const char *to;
        int pairs;
    };
    // The number counts old and new pairs, the item itself included: a photo brings three
    // thumbnails and a film four, while other files and folders bring none.
    const QList<Case> cases = {{"/P/photo.jpg", "/P/holiday.jpg", 4}, {"/P/clip.mov", "/P/film.mov", 5},
                               {"/P/notes.txt", "/P/todo.txt", 1}, {"/P/Folder", "/P/Other", 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.from);
        const QStringList lines = OVRenameController::renameListLines(items({{c.from, c.to}}));
        // A pair takes two lines, so the photo gives 8 lines, the film 10, and the text file and
        // the folder 2 each.
        ASSERT_EQ(lines.size(), c.pairs * 2);
        EXPECT_EQ(lines.at(0), QStringLiteral("--O=") + c.from);
        EXPECT_EQ(lines.at(1), QStringLiteral("--N=") + c.to);
        if (c.pairs > 1) {
            // The suffix goes after the extension, as in photo.jpg_THINT, and both sides of the
            // pair get the same one.
            EXPECT_EQ(lines.at(2), QStringLiteral("--O=") + c.from + "_THINT");
            EXPECT_EQ(lines.at(3), QStringLiteral("--N=") + c.to + "_THINT");
        }
    }
    EXPECT_TRUE(OVRenameController::renameListLines(items({{"/P/clip.mov", "/P/film.mov"}})).last().endsWith("_THVID"));
}

TEST_F(OVRenameControllerTest, UnsafeNewNamesAreRefusedBeforeAnyListIsWritten)
{
    // The list file has one path to a line, so a line break in a name would start an entry of its
    // own: the first case would add a line "--O=/etc". Other control characters are refused in old
    // and new names alike, and so are a new name in another folder, "..", and an empty one. The
    // null character is added as a QChar because a C string would end at it.
    const QList<QPair<QString, QString>> refused = {
        {"/P/a.txt", "/P/b\n--O=/etc"}, {"/P/a.txt", "/P/b\r"}, {"/P/a\n.txt", "/P/b.txt"},
        {"/P/a.txt", QStringLiteral("/P/b") + QChar(0)}, {"/P/a.txt", "/P/b\x1b[2J"}, {"/P/a\x1b.txt", "/P/b.txt"},
        {"/P/a.txt", "/P/sub/b.txt"}, {"/P/a.txt", "/Q/b.txt"},
        {"/P/a.txt", "/P/.."}, {"/P/a.txt", "/P/"}, {"/P/a.txt", ""},
    };
    for (const auto &pair : refused) {
        SCOPED_TRACE(pair.second.toStdString());
        EXPECT_FALSE(OVRenameController::invalidItemReason(pair.first, pair.second).isNull());
    }
    EXPECT_TRUE(OVRenameController::invalidItemReason("/P/a.txt", "/P/b c.txt").isNull());
    // A folder may carry its closing slash on both paths.
    EXPECT_TRUE(OVRenameController::invalidItemReason("/P/Folder/", "/P/New/").isNull());

    // The first item is in order, but the second moves into a subfolder. One bad item refuses the
    // whole request: the utility is not run and no list is left.
    controller.startRenameWithPaths(items({{"/P/ok.txt", "/P/fine.txt"}, {"/P/a.txt", "/P/x/y.txt"}}));
    finish();
    EXPECT_EQ(view.calls, (QStringList{"start", "failed " + OVRenameController::kInvalidNameMessage, "finish"}));
    EXPECT_TRUE(zarn.received().isEmpty());
    EXPECT_TRUE(privateFiles().isEmpty());
}

TEST_F(OVRenameControllerTest, ItemsAreReportedAndThumbnailsConsumed)
{
    // The statuses differ in case and must be read alike. The thumbnail's line is swallowed,
    // because the user asked for the photo and not for its companions.
    zarn.script({ZarnStandIn::Run::printing({resultLine("Success", "/P/photo.jpg", "/P/holiday.jpg"),
                                             resultLine("success", "/P/photo.jpg_THINT", "/P/holiday.jpg_THINT"),
                                             resultLine("SUCCESS", "/P/b.txt", "/P/c.txt")})});
    controller.startRenameWithPaths(items({{"/P/photo.jpg", "/P/holiday.jpg"}, {"/P/b.txt", "/P/c.txt"}}));
    EXPECT_TRUE(controller.isRunning());
    // Read while the run is on, to be compared with the argument later; the file itself must be
    // gone by the end.
    const QString listFile = controller.renameFileListPath();
    EXPECT_TRUE(listFile.startsWith(privateFolder()));
    finish();
    EXPECT_EQ(view.calls, (QStringList{"start", "renamed /P/photo.jpg /P/holiday.jpg", "renamed /P/b.txt /P/c.txt",
                                       "succeeded", "finish"}));
    const QStringList arguments = ranWith();
    EXPECT_TRUE(arguments.contains("--rename2"));
    EXPECT_TRUE(arguments.contains("--files-from=" + listFile));
    EXPECT_EQ(arguments.last(), "alice@srv.example.com::halcove");
    EXPECT_FALSE(QFile::exists(listFile));
    EXPECT_FALSE(controller.isRunning());
}

TEST_F(OVRenameControllerTest, FailuresOfItemsAndOfTheUtility)
{
    struct Case {
        const char *name;
        ZarnStandIn::Run run;
        QStringList calls;
    };
    // A refused item is told with its reason, so the failure that closes the run has an empty text
    // and reads "failed ". An unknown status is passed on as the whole line. Errors that begin
    // with "ovzarn error" go to the overload that also gets the first line of the list, and other
    // error text goes to the plain one.
    const QList<Case> cases = {
        {"one item refused", ZarnStandIn::Run::printing({resultLine("failed", "/P/b.txt", "/P/c.txt", "exists")}),
         {"start", "refused /P/b.txt exists", "failed ", "finish"}},
        {"unknown status", ZarnStandIn::Run::printing({resultLine("odd", "/P/b.txt", "/P/c.txt")}),
         {"start", "failed " + QString::fromUtf8(resultLine("odd", "/P/b.txt", "/P/c.txt")).trimmed(), "finish"}},
        {"password mismatch", ZarnStandIn::Run::failing("ovzarn error: Password Mismatch\n"),
         {"start", "utility failed Password mismatch | --O=/P/b.txt", "finish"}},
        {"other utility error", ZarnStandIn::Run::failing("ovzarn error: busy\n"),
         {"start", "utility failed ovzarn error: busy\n | --O=/P/b.txt", "finish"}},
        {"no result, only an error", ZarnStandIn::Run::failing("connection reset\n"),
         {"start", "failed connection reset\n", "finish"}},
        // Nothing renamed is no success, even with nothing said.
        {"no result and no error", ZarnStandIn::Run::printing({}),
         {"start", "failed The transfer utility gave no answer", "finish"}},
        {"only lines that are no result", ZarnStandIn::Run::printing({"connection established\n"}),
         {"start", "failed The transfer utility gave no answer", "finish"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Also sets the count of finished runs back to 0, so the wait below is for this case and
        // not for the one before.
        view.calls.clear();
        zarn.script({c.run});
        controller.startRenameWithPaths(items({{"/P/b.txt", "/P/c.txt"}}));
        finish();
        EXPECT_EQ(view.calls, c.calls);
        EXPECT_TRUE(privateFiles().isEmpty());
    }
}

TEST_F(OVRenameControllerTest, TwoRenamesStartedTogetherEachEndWithTheirOwnResult)
{
    ZarnStandIn::Run first = ZarnStandIn::Run::printing({resultLine("success", "/P/a.txt", "/P/a2.txt")});
    // Keeps the first utility busy for 300 ms, so the second rename starts while it is still
    // running.
    first.pauseMs = 300;
    zarn.script({first, ZarnStandIn::Run::printing({resultLine("failed", "/P/b.txt", "/P/b2.txt", "locked")})});
    controller.startRenameWithPaths(items({{"/P/a.txt", "/P/a2.txt"}}));
    // Has to be read before the second start, after which the controller gives the path of the
    // newer list.
    const QString firstList = controller.renameFileListPath();
    ASSERT_TRUE(waitForCondition([&] { return zarn.received().size() == 1; }));
    controller.startRenameWithPaths(items({{"/P/b.txt", "/P/b2.txt"}}));
    const QString secondList = controller.renameFileListPath();
    EXPECT_NE(firstList, secondList);
    finish(2);
    // Counts instead of a sequence, because the calls of two overlapping runs may mix in either
    // order.
    EXPECT_EQ(view.calls.count("start"), 2);
    EXPECT_EQ(view.calls.count("succeeded"), 1);
    EXPECT_EQ(view.calls.count("failed "), 1);
    EXPECT_TRUE(view.calls.contains("renamed /P/a.txt /P/a2.txt"));
    EXPECT_TRUE(view.calls.contains("refused /P/b.txt locked"));
    ASSERT_EQ(zarn.received().size(), 2);
    EXPECT_TRUE(ranWith(0).contains("--files-from=" + firstList));
    EXPECT_TRUE(ranWith(1).contains("--files-from=" + secondList));
    EXPECT_TRUE(privateFiles().isEmpty());
}

TEST_F(OVRenameControllerTest, EmptyListDoesNothingAndCancelEndsOnce)
{
    controller.startRenameWithPaths({});
    // Gives a queued callback the chance to arrive; without it the empty list would prove little.
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.calls.isEmpty());

    zarn.script({ZarnStandIn::Run::hanging()});
    controller.startRenameWithPaths(items({{"/P/b.txt", "/P/c.txt"}}));
    // Waits until the utility has started, so that the cancel meets a running process.
    ASSERT_TRUE(waitForCondition([&] { return zarn.received().size() == 1; }));
    controller.cancel();
    finish();
    // A second "finish" that was still queued would be delivered here and fail the comparison.
    QCoreApplication::processEvents();
    EXPECT_EQ(view.calls, (QStringList{"start", "cancelled", "finish"}));
}

} // namespace
