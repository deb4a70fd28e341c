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
        QTimer window;
        window.setInterval(0);
        QObject::connect(&window, &QTimer::timeout, [&ticks] { ++ticks; });
        window.start();
        ZarnDeviceJob::run(&context, {QStringLiteral("--list-device")}, [&](const ZarnDeviceJob::Result &r) {
            ++answers;
            result = r;
        });
        EXPECT_EQ(answers, 0);
        ASSERT_TRUE(waitForCondition([&answers] { return answers > 0; }));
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
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, 0);
}

} // namespace
