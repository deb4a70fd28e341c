#include "ZarnControllerTestSupport.h"

#include "storage/operations/ZarnStringEncodeJob.h"

#include "foundation/core/urlEncode.h"

#include <QFileInfo>
#include <QTimer>

#include <optional>

namespace {

class ZarnStringEncodeJobTest : public ZarnControllerTest {
protected:
    // Starts the job and waits for its one answer; answeredDuringStart tells
    // whether it came before start() returned.
    ZarnStringEncodeJob::Result encode(ZarnStringEncodeJob &job, const QString &plain, bool clu = true)
    {
        job.start(plain, clu, [this](const ZarnStringEncodeJob::Result &r) {
            ++answers;
            result = r;
        });
        answeredDuringStart = answers > 0;
        EXPECT_TRUE(waitForCondition([this] { return answers > 0; }));
        // A second answer would come with the events that follow.
        QCoreApplication::processEvents();
        return result.value_or(ZarnStringEncodeJob::Result{});
    }

    int answers = 0;
    bool answeredDuringStart = false;
    std::optional<ZarnStringEncodeJob::Result> result;
};

TEST_F(ZarnStringEncodeJobTest, AnswersTheOutFileOfOneRunWithAPrivateArgumentFile)
{
    ZarnStandIn::Run answer;
    answer.outFileChunks = {QByteArray("ENC"), QByteArray("ODED")};
    zarn.script({answer});
    ZarnStringEncodeJob job;

    const ZarnStringEncodeJob::Result r = encode(job, QStringLiteral("secret"));

    EXPECT_TRUE(r.succeeded());
    EXPECT_EQ(r.encoded, QStringLiteral("ENCODED"));
    EXPECT_EQ(answers, 1);
    EXPECT_FALSE(answeredDuringStart);
    ASSERT_EQ(zarn.received().size(), 1);
    const ZarnStandIn::Received run = zarn.received().first();
    // The one argument is the argument file's option; the file holds the rest.
    ASSERT_EQ(run.arguments.size(), 1);
    EXPECT_EQ(run.arguments.first(), QStringLiteral("--utf8-cmd=") + run.argumentFile);
    EXPECT_EQ(run.argumentFileMode, 0600);
    const QStringList lines = run.effectiveArguments();
    ASSERT_EQ(lines.size(), 2);
    const QString prefix = env.keys().value(QStringLiteral("UtilityStringEncodePrefix")).toString();
    EXPECT_TRUE(lines.at(0).startsWith(QStringLiteral("--string-encode=") + prefix));
    EXPECT_FALSE(lines.at(0).contains(QStringLiteral("secret")));
    ASSERT_TRUE(lines.at(1).startsWith(QStringLiteral("--out-file=")));
    const QString outFile = lines.at(1).mid(QStringLiteral("--out-file=").size());
    // Both files live in the private folder, and nothing of the run stays behind.
    EXPECT_EQ(QFileInfo(outFile).absolutePath(), QFileInfo(run.argumentFile).absolutePath());
    EXPECT_FALSE(QFileInfo::exists(run.argumentFile));
    EXPECT_FALSE(QFileInfo::exists(outFile));
    EXPECT_TRUE(privateFiles().isEmpty()) << privateFiles().join(QLatin1Char(' ')).toStdString();
}

// The escaping follows the account: the storage escaping, or the other one.
TEST_F(ZarnStringEncodeJobTest, TheEscapingFollowsTheAccountKind)
{
    ZarnStandIn::Run answer;
    answer.outFileChunks = {QByteArray("E")};
    zarn.script({answer});
    for (const bool clu : {true, false}) {
        ZarnStringEncodeJob job;
        answers = 0;
        encode(job, QStringLiteral("p a%ss"), clu);
    }
    ASSERT_EQ(zarn.received().size(), 2);
    const QString prefix = env.keys().value(QStringLiteral("UtilityStringEncodePrefix")).toString();
    EXPECT_EQ(zarn.received().at(0).effectiveArguments().first(),
              QStringLiteral("--string-encode=") + prefix + urlEncode::encodePerRequirementForCLUEncoding("p a%ss"));
    EXPECT_EQ(zarn.received().at(1).effectiveArguments().first(),
              QStringLiteral("--string-encode=") + prefix + urlEncode::encodePerRequirement("p a%ss"));
}

// A character outside the Basic Multilingual Plane: the permuted form would
// split its surrogate pair and send another password, so nothing is sent
// and the job says why; the other form carries it whole.
TEST_F(ZarnStringEncodeJobTest, TextTheEncodingCannotCarryIsRefusedNotAltered)
{
    const QString password = QStringLiteral("p\U0001F600ss");
    EXPECT_FALSE(urlEncode::canCarry(password));
    EXPECT_TRUE(urlEncode::encodePerRequirement(password).isNull());
    {
        ZarnStringEncodeJob job;
        const ZarnStringEncodeJob::Result r = encode(job, password, false);
        EXPECT_FALSE(r.succeeded());
        EXPECT_TRUE(r.encoded.isNull());
        EXPECT_EQ(r.error, ZarnStringEncodeJob::kUncarriedTextMessage);
        // A refusal the sign-in says in its form, unlike a failed run.
        EXPECT_TRUE(r.refused);
        EXPECT_EQ(answers, 1);
        EXPECT_TRUE(zarn.received().isEmpty());
    }
    ZarnStandIn::Run answer;
    answer.outFileChunks = {QByteArray("E")};
    zarn.script({answer});
    ZarnStringEncodeJob job;
    answers = 0;
    const ZarnStringEncodeJob::Result carried = encode(job, password, true);
    EXPECT_TRUE(carried.succeeded());
    EXPECT_FALSE(carried.refused);
    ASSERT_EQ(zarn.received().size(), 1);
    const QString prefix = env.keys().value(QStringLiteral("UtilityStringEncodePrefix")).toString();
    const QString sent = zarn.received().first().effectiveArguments().first();
    ASSERT_TRUE(sent.startsWith(QStringLiteral("--string-encode=") + prefix));
    EXPECT_EQ(urlEncode::decodePerRequirementForCLUEncoding(sent.mid(QStringLiteral("--string-encode=").size() + prefix.size())),
              password);
}

// A utility that never ends: the event loop keeps running while the job
// waits (a zero-interval timer fires), and after the limit the child is
// stopped and the job fails with the time-out message.
TEST_F(ZarnStringEncodeJobTest, AUtilityThatNeverEndsIsStoppedAtTheLimitWhileTheEventLoopRuns)
{
    zarn.script({ZarnStandIn::Run::hanging()});
    ZarnStringEncodeJob job;
    job.setTimeLimitMs(300);
    int ticks = 0;
    QTimer busy;
    busy.setInterval(0);
    QObject::connect(&busy, &QTimer::timeout, [&ticks] { ++ticks; });
    busy.start();

    const ZarnStringEncodeJob::Result r = encode(job, QStringLiteral("secret"));

    EXPECT_FALSE(r.succeeded());
    EXPECT_TRUE(r.encoded.isNull());
    EXPECT_EQ(r.error, ZarnStringEncodeJob::kTimedOutMessage);
    EXPECT_EQ(answers, 1);
    EXPECT_GT(ticks, 0);
    EXPECT_TRUE(traceLines().contains(ZarnStringEncodeJob::kTimedOutMessage));
    // The stopped child's end reaches the job later and changes nothing.
    ASSERT_TRUE(waitForCondition([&] { return !job.isRunning(); }));
    EXPECT_TRUE(waitForCondition([this] { return privateFiles().isEmpty(); }));
    EXPECT_EQ(answers, 1);
}

TEST_F(ZarnStringEncodeJobTest, FailuresAnswerOnceWithAClearMessage)
{
    struct Case {
        const char *name;
        std::function<void(ZarnStandIn &, TestEnvironment &)> arrange;
        QString message;
    };
    const QList<Case> cases = {
        {"no answer written", [](ZarnStandIn &z, TestEnvironment &) { z.script({ZarnStandIn::Run()}); },
         ZarnUtilityOperation::kNoOutputMessage},
        {"crashed", [](ZarnStandIn &z, TestEnvironment &) { z.script({ZarnStandIn::Run::crashing()}); },
         QStringLiteral("Transfer utility terminated abnormally\n")},
        {"failed without a word",
         [](ZarnStandIn &z, TestEnvironment &) {
             ZarnStandIn::Run failed;
             failed.exitCode = 2;
             z.script({failed});
         },
         UtilityRunEnd::kFailureStatusMessage.arg(2)},
        {"missing utility",
         [](ZarnStandIn &, TestEnvironment &e) {
             e.setKey(QStringLiteral("ExecuterPathZarn"), e.root() + QStringLiteral("/no-such-utility"));
         },
         ZarnStringEncodeJob::kMissingUtilityMessage},
        {"not executable",
         [](ZarnStandIn &, TestEnvironment &e) { e.setKey(QStringLiteral("ExecuterPathZarn"), e.root()); },
         ZarnStringEncodeJob::kMissingUtilityMessage},
    };
    const QString utilityPath = utility();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        env.setKey(QStringLiteral("ExecuterPathZarn"), utilityPath);
        c.arrange(zarn, env);
        answers = 0;
        result.reset();
        ZarnStringEncodeJob job;
        const ZarnStringEncodeJob::Result r = encode(job, QStringLiteral("secret"));
        EXPECT_EQ(answers, 1);
        EXPECT_FALSE(answeredDuringStart);
        EXPECT_TRUE(r.encoded.isNull());
        EXPECT_EQ(r.error, c.message);
        EXPECT_FALSE(r.refused);
        EXPECT_TRUE(privateFiles().isEmpty());
    }
}

TEST_F(ZarnStringEncodeJobTest, TheLimitIsAConfigurationValueWithASensibleDefault)
{
    const struct {
        const char *value;
        int ms;
    } cases[] = {{"2.5", 2500}, {"0", 60000}, {"-1", 60000}, {"soon", 60000}, {"", 60000}, {"1e9", 60000}};
    EXPECT_EQ(ZarnStringEncodeJob::configuredTimeLimitMs(), 60000);
    for (const auto &c : cases) {
        env.setKey(QStringLiteral("UtilityStringEncodeTimeout"), QString::fromLatin1(c.value));
        EXPECT_EQ(ZarnStringEncodeJob::configuredTimeLimitMs(), c.ms) << c.value;
        EXPECT_EQ(ZarnStringEncodeJob().timeLimitMs(), c.ms) << c.value;
    }
}

// A job that goes before its answer stops its child and answers nothing.
TEST_F(ZarnStringEncodeJobTest, AJobDeletedWhileWaitingLeavesNoChildAndNoFiles)
{
    zarn.script({ZarnStandIn::Run::hanging()});
    auto *job = new ZarnStringEncodeJob;
    job->start(QStringLiteral("secret"), true, [this](const ZarnStringEncodeJob::Result &) { ++answers; });
    ASSERT_TRUE(waitForCondition([this] { return zarn.received().size() == 1; }));
    delete job;
    EXPECT_TRUE(privateFiles().isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, 0);
}

} // namespace
