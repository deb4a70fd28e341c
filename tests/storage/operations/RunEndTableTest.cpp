// Every controller that ends a run of the transfer utility, or reads a legacy
// script's reply, against the same ends: rows and then a crash, a failure
// status with no text at all, an error line on standard output only, and an
// answer that answers something else. Each one is a failure the user is told,
// with its cause where the controller passes one on, and no partial result
// ends as a complete one.

#include "RemoteOperationTestSupport.h"
#include "ZarnControllerTestSupport.h"

#include "RecordingEngineOwner.h"
#include "WebServiceStandIn.h"

#include "engines/ZarnBackupManager.h"

#include "storage/legacy/RSyncDeleteController.h"
#include "storage/legacy/RSyncDeleteControllerDelegateProtocol.h"
#include "storage/legacy/RSyncListingController.h"
#include "storage/legacy/RSyncListingControllerDelegateProtocol.h"
#include "storage/legacy/RSyncSearchController.h"
#include "storage/legacy/RSyncSearchControllerDelegateProtocol.h"
#include "storage/legacy/RSyncSnapshotsController.h"
#include "storage/legacy/RSyncSnapshotsControllerDelegateProtocol.h"
#include "storage/legacy/RsyncFolderSizeController.h"
#include "storage/legacy/RsyncFolderSizeControllerDelegateProtocol.h"
#include "storage/legacy/W2AccountProvider.h"
#include "storage/operations/OVRenameController.h"
#include "storage/operations/OVRenameControllerDelegate.h"
#include "storage/operations/ZarnDeleteController.h"
#include "storage/operations/ZarnDeleteControllerDelegateProtocol.h"
#include "storage/operations/ZarnDeviceJob.h"
#include "storage/operations/ZarnFolderSizeController.h"
#include "storage/operations/ZarnFolderSizeControllerDelegateProtocol.h"
#include "storage/operations/ZarnGetInfoController.h"
#include "storage/operations/ZarnGetInfoControllerDelegateProtocol.h"
#include "storage/operations/ZarnListingController.h"
#include "storage/operations/ZarnListingControllerDelegateProtocol.h"
#include "storage/operations/ZarnMoveToOriginalController.h"
#include "storage/operations/ZarnMoveToOriginalControllerDelegateProtocol.h"
#include "storage/operations/ZarnQuotaController.h"
#include "storage/operations/ZarnQuotaControllerDelegateProtocol.h"
#include "storage/operations/ZarnSearchController.h"
#include "storage/operations/ZarnSearchControllerDelegateProtocol.h"
#include "storage/operations/ZarnVersionHistoryController.h"
#include "storage/operations/ZarnVersionHistoryControllerDelegateProtocol.h"
#include "storage/operations/RemoteOperationView.h"

#include "platform/WorkerThreads.h"

#include <QDir>
#include <QFile>
#include <QObject>

#include <functional>

namespace {

enum class End { RowsThenCrash, FailureStatusWithoutText, ErrorLineOnOutputOnly, UnrelatedAnswer };

const char *nameOf(End end)
{
    // Has no default branch, so a compiler that checks switches over enums can point out a value
    // that was forgotten. The return after it serves values outside the enum.
    switch (end) {
    case End::RowsThenCrash:
        return "rows then a crash";
    case End::FailureStatusWithoutText:
        return "a failure status with no text";
    case End::ErrorLineOnOutputOnly:
        return "an error line on standard output only";
    case End::UnrelatedAnswer:
        return "an unrelated answer";
    }
    return "";
}

// How a start ended, as its controller told it.
struct Told {
    // Counts successes and failures together, so a controller that tells a failure and then also a
    // finish shows up as 2.
    int endings = 0;
    // Told as done: a complete result.
    bool complete = false;
    // Holds the latest failure text; a second failure replaces the first but still raises the
    // count.
    QString failure;
    void succeeded() { ++endings, complete = true; }
    void failed(const QString &text) { ++endings, failure = text; }
};

// The utility's and the script's error lines differ in their prefix but share the sentence after
// it, so one expected cause serves both. The unrelated text has neither prefix and must not be
// taken for rows.
const QByteArray kUtilityErrorLine = "ovzarn error: the service refused the request\n";
const QByteArray kScriptErrorLine = "ERROR: the service refused the request\n";
const QByteArray kUnrelated = "Authentication failed for this user\n";

// What the utility stand-in plays for an end, after the rows of a sound
// answer.
ZarnStandIn::Run utilityRun(End end, const QByteArray &rows)
{
    ZarnStandIn::Run run;
    switch (end) {
    case End::RowsThenCrash:
        // The rows are printed whole before the crash. Code that looks at the output alone would
        // take them for a finished answer.
        run = ZarnStandIn::Run::printing({rows});
        run.crash = true;
        break;
    case End::FailureStatusWithoutText:
        // The 3 comes back in utilityCause as "status 3"; the two have to change together.
        run.exitCode = 3;
        break;
    case End::ErrorLineOnOutputOnly:
        // Goes out on standard output, where the rows would be, so the controller has to look for
        // errors there as well.
        run = ZarnStandIn::Run::printing({kUtilityErrorLine});
        break;
    case End::UnrelatedAnswer:
        run = ZarnStandIn::Run::printing({kUnrelated});
        break;
    }
    return run;
}

// What the utility stand-in plays for an end as a backup engine, whose words
// come through the files named by "--o=" and "--e=": the transfer of the
// list first.
ZarnStandIn::Run engineRun(End end)
{
    // Takes over the crash flag and the exit code from the plain run and then drops what was
    // printed, since the engine's words belong in its files.
    ZarnStandIn::Run run = utilityRun(end, QByteArray());
    run.stdoutChunks.clear();
    switch (end) {
    case End::RowsThenCrash:
        run.transfer = ZarnStandIn::Run::Transfer();
        break;
    case End::ErrorLineOnOutputOnly:
        run.outFileChunks = {kUtilityErrorLine};
        break;
    case End::UnrelatedAnswer:
        run.outFileChunks = {kUnrelated};
        break;
    case End::FailureStatusWithoutText:
        break;
    }
    // No pause, because an end that reads as a lost connection is played again for each restart.
    run.pauseMs = 0;
    return run;
}

// What the web-service stand-in answers for an end as a legacy script.
WebServiceStandIn::Reply scriptReply(End end, const QByteArray &rows)
{
    switch (end) {
    case End::RowsThenCrash:
        // The rows are sent and then the connection breaks, which is the script's counterpart of a
        // crash.
        return WebServiceStandIn::Reply::broken(rows);
    case End::FailureStatusWithoutText:
        // Status 500 without a body stands for a failure that says nothing of its cause.
        return WebServiceStandIn::Reply::withStatus(500);
    case End::ErrorLineOnOutputOnly:
        return WebServiceStandIn::Reply::ok(kScriptErrorLine);
    case End::UnrelatedAnswer:
        return WebServiceStandIn::Reply::ok(kUnrelated);
    }
    return {};
}

// The cause the user is told of a run of the utility that ended so.
QString utilityCause(End end)
{
    // These are parts of the expected message, not whole messages: the test looks for them inside
    // the failure text, so a controller may put its own words around them.
    switch (end) {
    case End::RowsThenCrash:
        return QStringLiteral("terminated abnormally");
    case End::FailureStatusWithoutText:
        return QStringLiteral("status 3");
    case End::ErrorLineOnOutputOnly:
        return QStringLiteral("the service refused the request");
    case End::UnrelatedAnswer:
        return QStringLiteral("Authentication failed for this user");
    }
    return QString();
}

// --- the owners, each recording what it was told

class View : public TestRemoteView {
public:
    // Public, so that the table's rows can read it after the controller has called the view.
    Told told;
};

// A start is no ending and is ignored. The other calls are each counted as one.
class ListingView : public View, public ZarnListingControllerDelegateProtocol {
public:
    void fileListingDidStart(ZarnListingController *) override {}
    void fileListingDidFinishSuccessfully(ZarnListingController *) override { told.succeeded(); }
    void fileListingDidFailWithError(const QString &error, ZarnListingController *) override { told.failed(error); }
    // A cancel that nobody asked for ends the wait at once and then fails the check of the cause,
    // instead of running into a timeout. The text-less failure below works the same way.
    void fileListingDidCancel(ZarnListingController *) override { told.failed(QStringLiteral("cancelled")); }
    void fileListingDidFailWithError(ZarnListingController *) override { told.failed(QStringLiteral("drive")); }
};

class VersionView : public View, public ZarnVersionHistoryControllerDelegateProtocol {
public:
    void ZarnVersionHistoryDidFinishSuccessfullyWithOutput(ZarnVersionHistoryController *,
                                                           const QList<FileSystemNode> &) override
    {
        told.succeeded();
    }
    void ZarnVersionHistoryDidFailWithError(const QString &error, ZarnVersionHistoryController *) override
    {
        told.failed(error);
    }
};

// Properties and folder size are two separate answers of one controller. Both count as endings
// here, so an unwanted second one is noticed.
class InfoView : public View, public ZarnGetInfoControllerDelegateProtocol {
public:
    void didFetchPropertiesForPath(const QVariantMap &, const QString &) override { told.succeeded(); }
    void unableToFetchPropertiesforFileWithError(const QString &, const QString &error) override { told.failed(error); }
    void FolderSizeCalculationDidFinishSuccessfullyWithOutput(ZarnGetInfoController *, const QVariantMap &) override
    {
        told.succeeded();
    }
    void FolderSizeCalculationDidFailWithError(const QString &error, ZarnGetInfoController *) override
    {
        told.failed(error);
    }
};

// A size comes back with a negative code in place of a failure: the views
// tell the code's message.
class SizeView : public View, public ZarnFolderSizeControllerDelegateProtocol {
public:
    void FolderSizeCalculationDidFinishSuccessfullyWithOutput(ZarnFolderSizeController *,
                                                              const QVariantMap &output) override
    {
        // A size of "100" is a success. A size of "-1" becomes the failure text "code -1", which
        // the folder size row of the table expects.
        const QString size = output.value(QStringLiteral("fileSize")).toString();
        if (size.startsWith(QLatin1Char('-')))
            told.failed(QStringLiteral("code ") + size);
        else
            told.succeeded();
    }
    void FolderSizeCalculationDidFailWithError(const QString &error, ZarnFolderSizeController *) override
    {
        told.failed(error);
    }
};

class SearchView : public View, public ZarnSearchControllerDelegateProtocol {
public:
    void searchDidStart(ZarnSearchController *) override {}
    // Rows may come in before a run fails. They are left out because the table judges the ending
    // alone.
    void searchDidReceiveDataWithObject(const QVariantList &, ZarnSearchController *) override {}
    void searchDidFinishSuccessfully(ZarnSearchController *) override { told.succeeded(); }
    void searchDidFailWithError(const QString &error, ZarnSearchController *) override { told.failed(error); }
    void searchDidCancel(ZarnSearchController *) override { told.failed(QStringLiteral("cancelled")); }
};

class PutBackView : public View, public ZarnMoveToOriginalControllerDelegateProtocol {
public:
    void MoveToOriginalFinishSuccessfullyWithOutput(ZarnMoveToOriginalController *, const QVariantMap &) override
    {
        told.succeeded();
    }
    void MoveToOriginalDidFailWithError(const QString &error, ZarnMoveToOriginalController *) override
    {
        told.failed(error);
    }
};

class RenameView : public View, public OVRenameControllerDelegate {
public:
    void renameDidFailWithError(const QString &error, OVRenameController *) override { told.failed(error); }
    // The list line that comes with a failure of the utility is dropped; the table compares the
    // cause and nothing else.
    void renameDidFailWithError(const QString &error, OVRenameController *, const QString &) override
    {
        told.failed(error);
    }
    void renameDidFinishSuccessfully(OVRenameController *) override { told.succeeded(); }
};

class QuotaView : public View, public ZarnQuotaControllerDelegateProtocol {
public:
    void ZarnQuotaCalculationDidFinishSuccessfullyWithOutput(ZarnQuotaController *, const QVariantMap &) override
    {
        told.succeeded();
    }
    void ZarnQuotaCalculationDidFailWithError(const QString &message, ZarnQuotaController *) override
    {
        told.failed(message);
    }
};

class DeleteView : public View, public ZarnDeleteControllerDelegateProtocol {
public:
    void deleteDidStart(ZarnDeleteController *) override {}
    void deleteDidReceiveData(const QString &) override {}
    // An error for one item is no ending: the controller still has to close the run with a
    // failure.
    void deleteDidReceiveErrors(const QString &) override {}
    void deleteDidFinishSuccessfully(ZarnDeleteController *) override { told.succeeded(); }
    void deleteDidFailWithError(const QString &message, ZarnDeleteController *) override { told.failed(message); }
    void deleteDidCancel(ZarnDeleteController *) override { told.failed(QStringLiteral("cancelled")); }
};

class LegacySearchView : public QObject, public RSyncSearchControllerDelegateProtocol {
public:
    void searchDidStart(RSyncSearchController *) override {}
    void searchDidReceiveDataWithObject(const QVariantList &, RSyncSearchController *) override {}
    void searchDidFinishSuccessfully(RSyncSearchController *) override { told.succeeded(); }
    void searchDidFailWithError(const QString &error, RSyncSearchController *) override { told.failed(error); }
    void searchDidCancel(RSyncSearchController *) override { told.failed(QStringLiteral("cancelled")); }
    Told told;
};

class LegacyListingView : public QObject, public RSyncListingControllerDelegateProtocol {
public:
    // Sends the controller down its path for accounts that are not W2.
    bool isW2Account() const override { return false; }
    void fileListingDidFinishSuccessfully(RSyncListingController *) override { told.succeeded(); }
    void fileListingDidFailWithError(const QString &error, RSyncListingController *) override { told.failed(error); }
    Told told;
};

class NotW2 : public W2AccountProvider {
public:
    bool isW2Account() const override { return false; }
};

class LegacyDeleteView : public QObject, public RSyncDeleteControllerDelegateProtocol {
public:
    // The method is const but hands out a pointer that is not, so the member's address needs the
    // cast. The pointer is good for as long as this view exists.
    W2AccountProvider *mainController() const override { return const_cast<NotW2 *>(&main); }
    void deleteDidFinishSuccessfully(RSyncDeleteController *) override { told.succeeded(); }
    void deleteDidFailWithError(const QString &error, RSyncDeleteController *) override { told.failed(error); }
    void deleteDidCancel(RSyncDeleteController *) override { told.failed(QStringLiteral("cancelled")); }
    NotW2 main;
    Told told;
};

class LegacySizeView : public QObject, public RsyncFolderSizeControllerDelegateProtocol {
public:
    bool isW2Account() const override { return false; }
    void FolderSizeCalculationDidFinishSuccessfullyWithOutput(RsyncFolderSizeController *, const QVariantMap &) override
    {
        told.succeeded();
    }
    void FolderSizeCalculationDidFailWithError(const QString &error, RsyncFolderSizeController *) override
    {
        told.failed(error);
    }
    Told told;
};

class SnapshotsView : public QObject, public RSyncSnapshotsControllerDelegateProtocol {
public:
    void RSyncSnapshotsEnabledSuccessfully(RSyncSnapshotsController *) override { told.succeeded(); }
    void RSyncSnapshotsDisabledSuccessfully(RSyncSnapshotsController *) override { told.succeeded(); }
    void RSyncSnapShotsOperationDidFailWithError(const QString &error, RSyncSnapshotsController *) override
    {
        told.failed(error);
    }
    Told told;
};

class RunEndTable : public ZarnControllerTest {
public:
    // What the table's rows reach of the fixture.
    using ZarnControllerTest::utility;
    using ZarnControllerTest::zarn;
    using ZarnControllerTest::env;
    // Shared by the legacy rows. Each of them sets the reply for its own script path before it
    // starts its controller.
    WebServiceStandIn web;

    // Waits for the first ending and a little beyond, for a second one.
    static Told ended(const Told &told)
    {
        // The result of the wait is not looked at: after a timeout the count is still 0, and the
        // test's check for exactly one ending fails.
        waitForCondition([&told] { return told.endings > 0; });
        // Delivers what is already queued, so a second ending is counted before the copy is taken.
        QCoreApplication::processEvents();
        // Returned by value, because the view that holds the original is a local of the calling
        // row and goes away with it.
        return told;
    }

protected:
    void SetUp() override
    {
        ZarnControllerTest::SetUp();
        // Without the server the test body is not run at all, since a fatal failure in the set-up
        // skips it.
        ASSERT_TRUE(web.start());
        web.pointServiceKeysAt(env);
        // The user is a shared object, not one made for the test, so its address and login are set
        // afresh here before any controller starts. The name also turns up in the path that the
        // legacy delete row's answer confirms.
        User *user = User::sharedUser();
        user->setWebServerIP(web.hostAndPort());
        user->setLoggedUserName(QStringLiteral("ann"));
        user->setLoggedPassword(QStringLiteral("typed-secret"));
        // Puts this file under the test's own home folder.
        env.setKey(QStringLiteral("SearchRefFilePath"), env.home() + QStringLiteral("/.orvane/SearchRef"));
    }

};

// One controller: the rows of a sound answer of its own (what a run that is
// cut short has printed), how it is started against an end, and the cause it
// tells for each end (a part of its failure text).
struct Subject {
    const char *name;
    std::function<Told(RunEndTable &, End)> run;
    // Gives the part of the failure text to look for. An empty part is found in any text, which
    // leaves just the demand that the failure says something.
    std::function<QString(End)> cause;
    // Ends this controller cannot tell from a sound answer, with why.
    QList<End> notItsToJudge = {};
};

} // namespace

// Sixteen subjects meet four ends each. Four of them leave out the unrelated answer, which makes
// 60 runs in all.
TEST_F(RunEndTable, EveryEndThatIsNotSoundIsAFailureTold)
{
    // For a controller that answers unrelated output with a message of its own and treats the
    // other ends like utilityCause. The rename row uses it to expect the "no output" message. The
    // text is captured by value, because the inner lambda lives on after this call.
    const auto utilityCauseOr = [](const QString &unrelated) {
        return [unrelated](End end) { return end == End::UnrelatedAnswer ? unrelated : utilityCause(end); };
    };
    // The server delete tells this one sentence whatever the end was, so its row cannot check for
    // a particular cause.
    const QString generic = QStringLiteral("Unable to perform the delete operation.");
    const QList<Subject> subjects = {
        {"folder listing",
         [](RunEndTable &t, End end) {
             t.zarn.script({utilityRun(end, "<item fname=\"a.txt\" file_ver=\"1\" size=\"5\" restype=\"F\" />\n")});
             // Declared before the controller and so destroyed after it: the controller does not
             // outlive the delegate it points to. The rows below keep the same order.
             ListingView view;
             ZarnListingController controller;
             controller.setDelegate(&view);
             controller.setExecutorPath(t.utility());
             controller.setPathRoot(QStringLiteral("Mac/Docs"));
             controller.startListing(false);
             const Told told = ended(view.told);
             // Nothing of a listing that failed is left to be shown.
             if (!told.complete) {
                 // The crash comes after a complete row for a.txt, so this would catch a list that
                 // keeps rows from a run that was cut short.
                 EXPECT_TRUE(controller.fileList().isEmpty());
             }
             return told;
         },
         utilityCause},
        {"version history",
         [](RunEndTable &t, End end) {
             // This answer has bracketed columns instead of tags, so the row tests another way of
             // reading the output against the same ends.
             t.zarn.script({utilityRun(end, "[2024/03/04 05:06:07][  1536][ 3]\n")});
             VersionView view;
             ZarnVersionHistoryController controller;
             controller.setDelegate(&view);
             controller.setExecutorPath(t.utility());
             controller.setFilePath(QStringLiteral("/Docs/report.pdf"));
             controller.StartVersionHistory();
             return ended(view.told);
         },
         utilityCause},
        {"file information",
         [](RunEndTable &t, End end) {
             t.zarn.script({utilityRun(end, "<item create_time=\"2024/01/01 10:00:00\" />\n")});
             InfoView view;
             ZarnGetInfoController controller;
             controller.setDelegate(&view);
             controller.setExecutorPath(t.utility());
             controller.getInfoForPath(QStringLiteral("/Docs/report.pdf"));
             return ended(view.told);
         },
         utilityCause},
        {"folder size",
         [](RunEndTable &t, End end) {
             // The output is a complete size of 100. When a crash follows, it must not be told as
             // the folder's size.
             t.zarn.script({utilityRun(end, "<r folder_size=\"100\" files_count=\"3\" />\n")});
             SizeView view;
             ZarnFolderSizeController controller;
             controller.setDelegate(&view);
             controller.setExecutorPath(t.utility());
             controller.setFilePath(QStringLiteral("/Docs"));
             controller.startFolderSizeCalculation();
             return ended(view.told);
         },
         [](End end) {
             // The controller turns a crash, a failure status and an error line alike into size
             // code -1, so their causes are not told apart here. Output without a size gives a
             // message instead.
             return end == End::UnrelatedAnswer ? ZarnUtilityOperation::kNoOutputMessage : QStringLiteral("code -1");
         }},
        {"search",
         [](RunEndTable &t, End end) {
             t.zarn.script({utilityRun(end, "<item fname=\"/Mac/a.txt\" restype=\"F\" file_ver=\"1\" />\n")});
             SearchView view;
             ZarnSearchController controller;
             controller.setDelegate(&view);
             controller.setExecutorPath(t.utility());
             controller.setPathRoot(QStringLiteral("/Mac/"));
             controller.setSearchKey(QStringLiteral("*.txt"));
             controller.startSearch();
             return ended(view.told);
         },
         utilityCause},
        {"put back",
         [](RunEndTable &t, End end) {
             // The line confirms the one file that was asked for. A crash after it must still be
             // told as a failure, although no item is missing.
             t.zarn.script({utilityRun(end, "<item op=\"moved\" fname=\"/Trash/a.txt\" />\n")});
             PutBackView view;
             ZarnMoveToOriginalController controller;
             controller.setDelegate(&view);
             controller.setExecutorPath(t.utility());
             controller.setFilesArray({QStringLiteral("/Trash/a.txt")});
             controller.moveFilesToOriginalLocation();
             return ended(view.told);
         },
         utilityCause},
        {"rename",
         [](RunEndTable &t, End end) {
             // The single item is reported as renamed, so counting results would make this run
             // look complete; the crash has to outweigh that.
             t.zarn.script({utilityRun(
                 end, "<item op_status=\"Success\" oldname=\"/P/a.txt\" newname=\"/P/b.txt\" desc=\"\" />\n")});
             RenameView view;
             OVRenameController controller;
             controller.setDelegate(&view);
             controller.setExecutorPath(t.utility());
             controller.startRenameWithPaths({QVariantMap{{QStringLiteral("OriginalPath"), QStringLiteral("/P/a.txt")},
                                                          {QStringLiteral("RenamedPath"), QStringLiteral("/P/b.txt")}}});
             return ended(view.told);
         },
         utilityCauseOr(ZarnUtilityOperation::kNoOutputMessage)},
        {"quota",
         [](RunEndTable &t, End end) {
             t.zarn.script({utilityRun(end, "<quota totalquota=\"1000\" usedquota=\"200\" filecount=\"7\" />\n")});
             QuotaView view;
             ZarnQuotaController controller;
             controller.setDelegate(&view);
             controller.setExecutorPath(t.utility());
             controller.runCalQuota();
             return ended(view.told);
         },
         utilityCause},
        {"server delete",
         [](RunEndTable &t, End end) {
             // Confirms the very path that startDelete is given below, so once more the crash is
             // the one sign that the run did not end well.
             t.zarn.script({utilityRun(end, "<item op=\"deleted\" fname=\"/Mac/a.txt\" />\n")});
             DeleteView view;
             ZarnDeleteController controller;
             controller.setDelegate(&view);
             controller.setExecutorPath(t.utility());
             controller.setDestinationPath(QStringLiteral("Mac"));
             controller.startDelete({QStringLiteral("/Mac/a.txt")}, ZarnDeleteController::Kind::Items);
             return ended(view.told);
         },
         [generic](End) { return generic; }},
        // What a device command answered is its callers' to read: a run that
        // did not end soundly always comes with an error text, its cause.
        {"device command",
         [](RunEndTable &t, End end) {
             t.zarn.script({utilityRun(end, "<device device_id=\"d1\" nick_name=\"vm\" />\n")});
             Told told;
             QObject context;
             // There is no view here: the job hands its result to a callback. Both told and the
             // context object are locals and have to last until the result is in, which is why the
             // row waits before it returns.
             ZarnDeviceJob::run(&context, {QStringLiteral("--list-device")}, [&told](const ZarnDeviceJob::Result &r) {
                 // An empty error is the job's sign of a sound end.
                 if (r.error.isEmpty())
                     told.succeeded();
                 else
                     told.failed(r.error);
             });
             return ended(told);
         },
         utilityCause, {End::UnrelatedAnswer}},
        // A search that found nothing prints nothing its filter keeps:
        // lines that are not results are no failure of their own.
        {"legacy search",
         [](RunEndTable &t, End end) {
             // A complete result line, with blanks inside the size text, so a crash after it
             // leaves a hit that looks finished.
             t.zarn.script({utilityRun(end, "<item fname=\"a.txt\" size=\" 1 \" mod_time=\"2024/01/02 03:04:05\" "
                                            "perm=\"-rw-r--r--\" restype=\"F\"/>\n")});
             LegacySearchView view;
             RSyncSearchController controller;
             controller.setDelegate(&view);
             controller.setExecutorPath(t.utility());
             controller.setPathRoot(QStringLiteral("/Docs"));
             controller.setSearchKey(QStringLiteral("a.txt"));
             controller.startSearch();
             return ended(view.told);
         },
         utilityCause, {End::UnrelatedAnswer}},
        {"legacy listing",
         [](RunEndTable &t, End end) {
             t.web.setReply(QStringLiteral("/cgi-bin/list_files_mac_new_long.cgi"),
                            scriptReply(end, "||x//Docs/a.txt|5|Mon Jan 1 10:00:00 2024|100644||"));
             LegacyListingView view;
             RSyncListingController controller;
             controller.setDelegate(&view);
             controller.setPathRoot(QStringLiteral("Docs"));
             controller.startListing();
             const Told told = ended(view.told);
             if (!told.complete) {
                 // As with the newer listing, the row for a.txt that arrived before the break must
                 // not remain.
                 EXPECT_TRUE(controller.fileList().isEmpty());
             }
             return told;
         },
         [](End end) {
             // A broken connection and a status 500 have no fixed wording here, so the empty part
             // accepts whatever text comes, as long as it is not blank.
             return end == End::ErrorLineOnOutputOnly ? QStringLiteral("the service refused the request")
                    : end == End::UnrelatedAnswer     ? QStringLiteral("Authentication failed for this user")
                                                      : QString();
         }},
        {"legacy delete",
         [](RunEndTable &t, End end) {
             // The answer confirms a.txt only, while two files are asked for below: even read in
             // full, it would not cover the request.
             t.web.setReply(QStringLiteral("/cgi-bin/delete_mac_long_1206.cgi"),
                            scriptReply(end, "unlink /ann/Docs/a.txt\n"));
             LegacyDeleteView view;
             RSyncDeleteController controller;
             controller.setDelegate(&view);
             controller.startDelete({QStringLiteral("Docs/a.txt"), QStringLiteral("Docs/b.txt")});
             const Told told = ended(view.told);
             // One request: a batch that was not confirmed is not resent.
             EXPECT_EQ(t.web.requestsFor(QStringLiteral("/cgi-bin/delete_mac_long_1206.cgi")).size(),
                       end == End::RowsThenCrash || end == End::FailureStatusWithoutText ? 3 : 1);
             // Empties the record, so the next end counts its own requests from 0.
             t.web.clearRequests();
             return told;
         },
         [](End end) {
             // An unrelated answer confirms nothing, so both files have to be named as not
             // deleted.
             return end == End::ErrorLineOnOutputOnly ? QStringLiteral("the service refused the request")
                    : end == End::UnrelatedAnswer     ? QStringLiteral("Not deleted: Docs/a.txt, Docs/b.txt")
                                                      : QString();
         }},
        {"legacy folder size",
         [](RunEndTable &t, End end) {
             t.web.setReply(QStringLiteral("/cgi-bin/compute_size_long.cgi"), scriptReply(end, "123456 /Docs/\n"));
             LegacySizeView view;
             // Shared with the worker's lambda, so the controller exists until the calculation and
             // this row are both done with it.
             auto controller = std::make_shared<RsyncFolderSizeController>();
             controller->setDelegate(&view);
             controller->setFilePath(QStringLiteral("/Docs"));
             // The calculation is started on a worker thread, while this thread stays free to turn
             // the event loop in the wait below.
             platform::WorkerThreads::start([controller] { controller->startFolderSizeCalculation(); });
             const Told told = ended(view.told);
             // The view is a local of this row, so the worker must be finished before the row
             // returns, or it could still call a view that is gone.
             EXPECT_TRUE(platform::WorkerThreads::waitForAll(kEventWaitMs));
             return told;
         },
         [](End end) {
             return end == End::ErrorLineOnOutputOnly ? QStringLiteral("the service refused the request")
                    : end == End::UnrelatedAnswer     ? QStringLiteral("Authentication failed for this user")
                                                      : QString();
         }},
        // A backup engine's transfer of a list: the run fails, and what
        // the user reads of it (its message and its session log) says why.
        // A crash or a failure status with no text reads as a lost
        // connection: the list is sent again until the restarts run out.
        // The utility confirms each file by a progress line of its own, and
        // a list it confirms nothing of is not its failure.
        {"backup engine transfer",
         [](RunEndTable &t, End end) {
             t.zarn.script({engineRun(end)});
             const QString source = t.env.root() + QStringLiteral("/engine-source");
             // The source is one real file of 3 bytes, so the engine has something to list and
             // send. It is written anew for each end.
             QDir().mkpath(source);
             QFile file(source + QStringLiteral("/a.txt"));
             EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write("abc") == 3);
             file.close();
             RecordingEngineOwner owner;
             owner.backupSessionLog = t.env.root() + QStringLiteral("/backup-session.log");
             ZarnBackupManager engine;
             engine.setApplicationSupportFolder(t.env.root() + QStringLiteral("/AS"));
             engine.setExecutorPath(t.utility());
             engine.setDelegate(&owner);
             ZarnTiming timing;
             // Lets one of the engine's seconds last a millisecond. The waits between restarts
             // would otherwise stretch the two ends that are played until the restarts run out. It
             // has to be set before the start.
             timing.msPerSecond = 1;
             engine.setTiming(timing);
             engine.setForOB(true);
             engine.setFileFolderSetForOperation({source});
             engine.createTempFilePaths();
             engine.startBackup();
             Told told;
             // Waits for an outcome of the whole backup and not of one run, as a single end may
             // take several runs.
             EXPECT_TRUE(waitForCondition([&owner] { return owner.outcomes() > 0; }));
             // An outcome can be told while a process is still closing down. Both engines have to
             // be idle before the manager, a local, is destroyed.
             EXPECT_TRUE(waitForCondition([&engine] {
                 return !engine.engineOne()->isRunning() && !engine.engineTwo()->isRunning();
             }));
             QCoreApplication::processEvents();
             // Goes through all recorded outcomes, so a failure followed by a success counts as
             // two endings and fails the test. A name other than the success one is taken as a
             // failure.
             for (const QString &outcome : owner.outcomeNames()) {
                 if (outcome == QLatin1String("operationDidFinishSuccessfully")) {
                     told.succeeded();
                 } else {
                     QFile log(owner.backupSessionLog);
                     const QString logged = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
                     // The reason may stand in the message or in the log, so both are joined
                     // before the search. A log that cannot be opened adds nothing.
                     told.failed(owner.failureMessage() + QLatin1Char('\n') + logged);
                 }
             }
             return told;
         },
         [](End end) {
             // The crash and the failure status both read as a lost connection, so they share one
             // text.
             return end == End::ErrorLineOnOutputOnly ? QStringLiteral("the service refused the request")
                                                      : QStringLiteral("Connection Failed");
         },
         {End::UnrelatedAnswer}},
        // The switch's answer is a letter or two; the service's words for a
        // switch made are not known, so only an error line is read.
        {"legacy snapshot switch",
         [](RunEndTable &t, End end) {
             // Reaches the controller only when the connection breaks after it; the other ends
             // send replies of their own and ignore it.
             const QByteArray answer = "partial";
             t.web.setReply(QStringLiteral("/cgi-bin/enable_snapshots"), scriptReply(end, answer));
             SnapshotsView view;
             RSyncSnapshotsController controller;
             controller.setDelegate(&view);
             controller.enableSnapshots();
             return ended(view.told);
         },
         [](End end) {
             // Only the error line has known words. For the crash and the status 500 it is enough
             // that some text is told.
             return end == End::ErrorLineOnOutputOnly ? QStringLiteral("the service refused the request") : QString();
         },
         {End::UnrelatedAnswer}},
    };

    for (const Subject &subject : subjects) {
        for (End end : {End::RowsThenCrash, End::FailureStatusWithoutText, End::ErrorLineOnOutputOnly,
                        End::UnrelatedAnswer}) {
            // Skips an end that this controller may rightly take for a sound answer; the reason
            // stands at its row in the table.
            if (subject.notItsToJudge.contains(end))
                continue;
            // The runs share the checks below, so this is what names the controller and the end
            // when one of them fails.
            SCOPED_TRACE(std::string(subject.name) + ", " + nameOf(end));
            zarn.clearReceived();
            const Told told = subject.run(*this, end);
            // A count of 0 means that the wait ran out with nothing told, and 2 that the
            // controller ended twice, such as a failure followed by a finish.
            EXPECT_EQ(told.endings, 1);
            EXPECT_FALSE(told.complete) << "told as done";
            EXPECT_FALSE(told.failure.trimmed().isEmpty()) << "a failure without a word";
            // Looks for a part and not the whole text, because controllers add words of their own.
            // The full text is printed when it does not match.
            EXPECT_TRUE(told.failure.contains(subject.cause(end))) << told.failure.toStdString();
        }
    }
}
