#include "ZarnControllerTestSupport.h"

#include "storage/operations/ZarnDeviceJob.h"

#include <QTimer>

#include <memory>
#include <optional>

namespace {

using ZarnDeviceJobTest = ZarnControllerTest;

// The run's output and error text come back once, after the call, while the
// event loop runs; a utility that cannot start answers with why.
TEST_F(ZarnDeviceJobTest, AnswersOutputAndErrorOnceWithoutBlocking)
{
    ZarnStandIn::Run listing = ZarnStandIn::Run::printing({"device_id=\"d1\"\n"});
    listing.stderrChunks = {QByteArray("warning\n")};
    listing.pauseMs = 50;
    zarn.script({listing});
    struct Case {
        const char *name;
        bool missing;
        QString output;
        QString errorStart;
    };
    // Output is compared in full, but the error only by its start, so the line end after "warning"
    // does not matter. QString() equals an empty string, so a null or an empty output both pass
    // for the missing utility.
    const QList<Case> cases{{"answered", false, QStringLiteral("device_id=\"d1\"\n"), QStringLiteral("warning")},
                            {"missing utility", true, QString(), QStringLiteral("Could not start the transfer utility")}};
    const QString utilityPath = utility();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        env.setKey(QStringLiteral("ExecuterPathZarn"),
                   c.missing ? env.root() + QStringLiteral("/no-such-utility") : utilityPath);
        QObject context;
        int answers = 0;
        std::optional<ZarnDeviceJob::Result> result;
        int ticks = 0;
        // A zero-interval timer fires on each pass of the event loop, so a tick count above zero
        // shows that the loop kept turning while the answer was awaited.
        QTimer window;
        window.setInterval(0);
        QObject::connect(&window, &QTimer::timeout, [&ticks] { ++ticks; });
        window.start();
        ZarnDeviceJob::run(&context, {QStringLiteral("--list-device")}, [&](const ZarnDeviceJob::Result &r) {
            ++answers;
            result = r;
        });
        // Even a utility that cannot start must not answer from inside run(), so the count is
        // still zero here in both cases.
        EXPECT_EQ(answers, 0);
        ASSERT_TRUE(waitForCondition([&answers] { return answers > 0; }));
        // One more turn lets a wrongly repeated answer arrive before the count is compared with
        // one.
        QCoreApplication::processEvents();
        EXPECT_EQ(answers, 1);
        EXPECT_GT(ticks, 0);
        EXPECT_EQ(result->output, c.output);
        EXPECT_TRUE(result->error.startsWith(c.errorStart)) << result->error.toStdString();
    }
}

TEST_F(ZarnDeviceJobTest, AContextThatGoesTakesTheRunAndItsAnswerWithIt)
{
    zarn.script({ZarnStandIn::Run::hanging()});
    auto context = std::make_unique<QObject>();
    int answers = 0;
    ZarnDeviceJob::run(context.get(), {QStringLiteral("--list-device")},
                       [&answers](const ZarnDeviceJob::Result &) { ++answers; });
    ASSERT_TRUE(waitForCondition([this] { return zarn.received().size() == 1; }));
    context.reset();
    // An answer queued by the teardown would be delivered in this turn and counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, 0);
}

// The error table of the device commands: the order of the rules decides
// texts that hold two phrases, and the listing and run rules differ in case.
TEST(ZarnDeviceJobErrors, TheListingAndRunRulesClassifyInTheirOrder)
{
    using Listing = ZarnDeviceJob::ListingError;
    using Run = ZarnDeviceJob::RunError;
    // "create" is classifyRun with false, "link" with true. For "encryption verification failed;
    // The request timed out" the listing and link rules give Network, while create gives
    // Authentication.
    const struct {
        const char *error;
        Listing listing;
        Run create;
        Run link;
        const char *phrase;
    } cases[] = {
        {"ovzarn error: Could not connect to the server", Listing::Network, Run::Network, Run::Network, ""},
        {"could not connect to the server", Listing::Network, Run::Other, Run::Other, ""},
        {"Encryption verification failed", Listing::Key, Run::Other, Run::Other, ""},
        {"encryption verification failed; The request timed out", Listing::Network, Run::Authentication,
         Run::Network, ""},
        {"Account not yet configured", Listing::NotConfigured, Run::Other, Run::Other, ""},
        {"No devices found. Try later", Listing::NoDevices, Run::Other, Run::Other, ""},
        {"bucket exists with same nick name; Network is unreachable", Listing::Network, Run::NameExists,
         Run::Network, ""},
        {"AUTHENTICATION FAILED: quota exceeded", Listing::Other, Run::Authentication, Run::Authentication,
         "quota exceeded"},
        {"your account has been blocked", Listing::Other, Run::Account, Run::Account, "account has been blocked"},
        {"", Listing::Other, Run::Other, Run::Other, ""},
    };
    for (const auto &c : cases) {
        const QString error = QString::fromUtf8(c.error);
        EXPECT_EQ(ZarnDeviceJob::classifyListing(error), c.listing) << c.error;
        EXPECT_EQ(ZarnDeviceJob::classifyRun(error, false), c.create) << c.error;
        EXPECT_EQ(ZarnDeviceJob::classifyRun(error, true), c.link) << c.error;
        // accountPhrase returns just the matching part, and independently of the class:
        // "AUTHENTICATION FAILED: quota exceeded" is an Authentication error, yet yields "quota
        // exceeded".
        EXPECT_EQ(ZarnDeviceJob::accountPhrase(error), QString::fromUtf8(c.phrase)) << c.error;
    }
    EXPECT_TRUE(ZarnDeviceJob::isKeyVerificationText(QStringLiteral("Private encryption key should have minimum 4 characters")));
    EXPECT_FALSE(ZarnDeviceJob::isKeyVerificationText(QStringLiteral("PRIVATE ENCRYPTION KEY IS REQUIRED")));
}

} // namespace
