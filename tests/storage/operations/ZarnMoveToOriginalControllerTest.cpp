#include "ZarnControllerTestSupport.h"

#include "foundation/config/HCUtilityAccount.h"

#include "storage/operations/RemoteOperationView.h"
#include "storage/operations/ZarnMoveToOriginalController.h"
#include "storage/operations/ZarnMoveToOriginalControllerDelegateProtocol.h"

namespace {

// The controller is given this object only as its delegate, yet it also obtains the device id from
// it, so the class implements the view interface as well.
class TrashView : public QObject, public ZarnMoveToOriginalControllerDelegateProtocol, public RemoteOperationView {
public:
    void MoveToOriginalFinishSuccessfullyWithOutput(ZarnMoveToOriginalController *, const QVariantMap &o) override
    {
        ++terminal;
        moved = o;
        succeeded = true;
    }
    void MoveToOriginalDidFailWithError(const QString &e, ZarnMoveToOriginalController *) override
    {
        ++terminal;
        error = e;
    }
    // Leaves no mark but the count. A cancel is therefore recognised by one ending with neither
    // success nor an error text.
    void MoveToOriginalDidCancel(ZarnMoveToOriginalController *) override { ++terminal; }
    QString mRestoreDeviceId() const override { return QStringLiteral("dev42"); }

    int terminal = 0;
    bool succeeded = false;
    QVariantMap moved;
    QString error;
};

// Builds one output line without a line break. A null argument leaves the attribute out
// altogether: record("moved", nullptr) gives an element with op but no fname.
QByteArray record(const char *op, const char *name)
{
    QByteArray line = "<item";
    if (op)
        line += QByteArray(" op=\"") + op + "\"";
    if (name)
        line += QByteArray(" fname=\"") + name + "\"";
    return line + " />";
}

class ZarnMoveToOriginalControllerTest : public ZarnControllerTest {
protected:
    void SetUp() override
    {
        ZarnControllerTest::SetUp();
        controller.setExecutorPath(utility());
        controller.setDelegate(&view);
        // The second name contains a blank, which shows that the list file keeps paths unquoted.
        controller.setFilesArray({"/Trash/a.txt", "/Trash/b c.txt"});
    }
    void finish()
    {
        ASSERT_TRUE(waitForCondition([&] { return view.terminal > 0; }));
        // Lets a second ending that is already queued arrive before the test checks the count.
        QCoreApplication::processEvents();
    }

    TrashView view;
    ZarnMoveToOriginalController controller;
};

TEST_F(ZarnMoveToOriginalControllerTest, OutputsAndErrorTexts)
{
    struct Case {
        const char *name;
        QString output;
        QString error;
        QVariantMap moved;
        QString failure;
    };
    // Keys are made of the operation and the record's position. The middle record has no name and
    // is skipped, but still uses up its number, so the keys are moved0 and moved2.
    const QString three = record("moved", "/a") + "\n" + record("moved", nullptr) + "\n" + record("moved", "/c") + "\n";
    // A map and a failure can come together: an error text fails the move even when records were
    // read, and the records are still returned.
    const QList<Case> cases = {
        {"second record without a name", three, "", {{"moved0", "/a"}, {"moved2", "/c"}}, QString()},
        {"only an error line", "ERROR: nothing to move\n", "", {}, "ERROR: nothing to move"},
        {"entries and an error text", three, "some error here\n", {{"moved0", "/a"}, {"moved2", "/c"}},
         "some error here\n"},
        {"error text, no output", "", "failed\n", {}, "failed\n"},
        {"nothing at all", "", "", {}, ZarnUtilityOperation::kNoOutputMessage},
        {"no readable line", "junk\n", "", {}, "junk"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString failure;
        EXPECT_EQ(ZarnMoveToOriginalController::parseOutput(c.output, c.error, &failure), c.moved);
        EXPECT_EQ(failure, c.failure);
        // Equality alone treats a null string and an empty one as the same. Null means success
        // here, so it is compared separately.
        EXPECT_EQ(failure.isNull(), c.failure.isNull());
    }
}

TEST_F(ZarnMoveToOriginalControllerTest, RunWithItsOwnListFile)
{
    HCUtility::setUserTypeWithDedupState(true);
    zarn.script({ZarnStandIn::Run::printing({record("moved", "/Trash/a.txt") + "\n"})});
    controller.moveFilesToOriginalLocation();
    // The list file exists as soon as the start returns. It has to be read before finish(),
    // because the controller removes it by the time the run has ended.
    const QString list = controller.listFilePath();
    EXPECT_TRUE(list.startsWith(privateFolder()));
    QFile file(list);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // One path per line, with no line break after the last.
    EXPECT_EQ(file.readAll(), "/Trash/a.txt\n/Trash/b c.txt");
    finish();
    EXPECT_EQ(view.terminal, 1);
    EXPECT_TRUE(view.succeeded);
    // Two files were asked for but one record was printed; the result follows the utility's
    // records, not the request.
    EXPECT_EQ(view.moved, (QVariantMap{{"moved0", "/Trash/a.txt"}}));
    const QStringList arguments = ranWith();
    EXPECT_TRUE(arguments.contains("--moveto-original"));
    EXPECT_TRUE(arguments.contains("--device-id=dev42"));
    EXPECT_TRUE(arguments.contains("--files-from=" + list));
    EXPECT_FALSE(QFile::exists(list));
}

TEST_F(ZarnMoveToOriginalControllerTest, FailuresEndOnce)
{
    struct Case {
        const char *name;
        ZarnStandIn::Run run;
        QString error;
    };
    const QList<Case> cases = {
        {"password", ZarnStandIn::Run::failing("ERROR: PASSWORD MISMATCH\n"), "Password mismatch"},
        {"empty", ZarnStandIn::Run::printing({}), ZarnUtilityOperation::kNoOutputMessage},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The count has to go back to zero or finish() would not wait. The controller itself is
        // reused, so a failed run must leave it ready for another start.
        view.terminal = 0;
        zarn.script({c.run});
        controller.moveFilesToOriginalLocation();
        finish();
        EXPECT_EQ(view.terminal, 1);
        EXPECT_EQ(view.error, c.error);
    }
}

TEST_F(ZarnMoveToOriginalControllerTest, PathWithALineBreakIsRefusedBeforeTheList)
{
    // Written to a list with one path per line, the second entry would turn into two paths,
    // "/Trash/b" and "/etc/passwd". The whole request is refused, the harmless first path
    // included.
    controller.setFilesArray({"/Trash/a.txt", "/Trash/b\n/etc/passwd"});
    controller.moveFilesToOriginalLocation();
    finish();
    EXPECT_EQ(view.terminal, 1);
    EXPECT_EQ(view.error, ZarnMoveToOriginalController::kInvalidPathMessage);
    EXPECT_TRUE(zarn.received().isEmpty());
    // The refusal comes before anything is written, so no list file is left behind either.
    EXPECT_TRUE(privateFiles().isEmpty());
    EXPECT_FALSE(controller.isRunning());
}

TEST_F(ZarnMoveToOriginalControllerTest, CancelEndsOnce)
{
    zarn.script({ZarnStandIn::Run::hanging()});
    controller.moveFilesToOriginalLocation();
    // The run must have begun before the cancel, otherwise stopping a hanging utility would not be
    // tested.
    ASSERT_TRUE(waitForCondition([&] { return zarn.received().size() == 1; }));
    controller.cancel();
    finish();
    EXPECT_EQ(view.terminal, 1);
    EXPECT_FALSE(view.succeeded);
    EXPECT_TRUE(view.error.isEmpty());
}

} // namespace
