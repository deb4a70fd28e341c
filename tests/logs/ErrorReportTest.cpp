// The support request: the form's checks, the report text from files on
// disk, and the post the web service stand-in receives with the alerts that
// follow.

#include "logs/ErrorReport.h"
#include "logs/SendErrorReportController.h"

#include "EventLoopWait.h"
#include "FakeSession.h"
#include "ServiceTestFiles.h"
#include "TestEnvironment.h"
#include "WebServiceStandIn.h"

#include "foundation/config/ApplicationFile.h"
#include "foundation/config/User.h"
#include "foundation/core/TextExtensions.h"
#include "foundation/core/TextFormat.h"
#include "platform/PropertyList.h"
#include "platform/SystemInfo.h"
#include "session/SessionValues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Missing parent folders are made first, because QFile::open does not create them. Truncate lets a
// test write the same path again with shorter content. A failed ASSERT leaves just this helper,
// not the calling test, and the bytes are flushed when the QFile goes out of scope.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

// Signs in one user for each test and hands out a form that passes validation, so that a test
// changes just the fields it is about. The environment member is built before SetUp runs, which
// writes to paths resolved within it.
class ErrorReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The user name is set in memory and in the last-login file. NobodySignedInGetsNoForm
        // takes away the file alone to get its refusal.
        User::sharedUser()->setUserName("ann");
        platform::PropertyList::write(SessionValues::applicationFile(ApplicationFile::LastUserLoginDetailsFilePath),
                                      QVariantMap{{"OrvaneUsername", "ann"}});
    }
    ErrorReport::Form form() const
    {
        // The message holds &, =, + and %, characters that mean something in an encoded form body.
        // The report tests expect them back unchanged.
        return {"ann", "ann@example.com", "555", "T-1", "Orvane Backup user feedback", "It & it = broken + 100%"};
    }
    TestEnvironment env;
};

TEST_F(ErrorReportTest, TheFormIsCheckedBeforeAnythingIsSent)
{
    // Each refused row breaks one rule, so the returned text shows which check fired. nullopt
    // means the form is accepted. A message of blanks, tabs and line breaks counts as empty.
    const struct {
        const char *email;
        const char *message;
        std::optional<QString> refusal;
    } cases[] = {
        {"", "help", QStringLiteral("Enter an email address ")},
        {"not-an-address", "help", QStringLiteral("Provide a valid email address")},
        {"ann@example.com", " \n\t\n ", QStringLiteral("Enter your feedback/query.")},
        {"ann@example.com", "help", std::nullopt},
    };
    for (const auto &c : cases) {
        // Starting from the valid form keeps the other fields from causing a refusal of their own.
        ErrorReport::Form f = form();
        f.email = QLatin1String(c.email);
        f.message = QLatin1String(c.message);
        EXPECT_EQ(ErrorReport::validationMessage(f), c.refusal) << c.email << "/" << c.message;
    }
}

TEST_F(ErrorReportTest, TheSystemsNameAndVersion)
{
    // Quotes around a value are stripped and an unquoted value is taken as it is. A missing
    // VERSION gives an empty string, and neither a line without an equals sign nor a lone "="
    // yields a name.
    const struct {
        QByteArray file;
        const char *name;
        const char *version;
    } cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nVERSION=\"12 (bookworm)\"\nID=debian\n", "Debian GNU/Linux", "12 (bookworm)"},
        {"ID=x\nNAME=Plain\n", "Plain", ""},
        {"garbage without equals\n=\n", "", ""},
    };
    for (const auto &c : cases) {
        // The rows share one path, so each write replaces the text of the row before.
        const QString path = env.root() + "/os-release";
        writeFile(path, c.file);
        const platform::SystemInfo::OsRelease release = platform::SystemInfo::osRelease(path);
        EXPECT_EQ(release.name, QLatin1String(c.name));
        EXPECT_EQ(release.version, QLatin1String(c.version));
    }
    // A missing file gives an empty name rather than an error.
    EXPECT_TRUE(platform::SystemInfo::osRelease(env.root() + "/missing").name.isEmpty());
}

TEST_F(ErrorReportTest, TheReportCarriesTheDetailsAndTheLogTails)
{
    const QString daemonLog = SessionValues::applicationFile(ApplicationFile::ScheduledBackupLog);
    // One character more than the tail holds: 1 + 20480. The leading x has to be cut, while the
    // interactive log below is exactly 20480 long and has to come through whole.
    writeFile(daemonLog, "x" + QByteArray(20480, 'd'));
    const QString interactive = SessionValues::applicationFile(ApplicationFile::InteractiveTraceFilePath);
    writeFile(interactive, QByteArray(20480, 'i'));
    writeFile(SessionValues::applicationFile(ApplicationFile::OperationTraceFilePath), "operation trace line");
    // The path is a pattern filled with the user name, and the quota values are stored encrypted.
    // The used space of -5 is there to be reported as 0.
    platform::PropertyList::write(
        TextFormat::fill(SessionValues::applicationFile(ApplicationFile::UserDetailsPath), {"ann"}),
        QVariantMap{{"TOTALQUOTASIZE", TextExtensions::encryptedString("2048")},
                    {"USEDQUOTASIZE", TextExtensions::encryptedString("-5")}});
    // The sync account has its own details file, so its 12 MB are expected on a line apart from
    // the backup account's figures.
    platform::PropertyList::write(SessionValues::keyPath("SyncStateFilePath"), QVariantMap{{"ann", true}});
    platform::PropertyList::write(TextFormat::fill(env.keys().value("SyncDetailsUserPath").toString(), {QDir::homePath(), "ann"}),
                                  QVariantMap{{"USEDQUOTASIZE", TextExtensions::encryptedString("12")}});
    const QString logs = SessionValues::keyPath("LogsFolderPath");
    // Both files lie in the same folder; the name decides which one is sent.
    writeFile(logs + "/OVSyncTrace.log", "sync trace text");
    writeFile(logs + "/Other.log", "not sent");

    const QString report = ErrorReport::reportText(form());
    EXPECT_TRUE(report.startsWith("<<< USER FEEDBACK FROM ORVANE BACKUP version "));
    EXPECT_TRUE(report.contains("Orvane Backup  Username: ann \n"));
    // The negative used space comes out as 0 MB, not as -5 MB.
    EXPECT_TRUE(report.contains("User's Quota: 2048 MB\nUser's Used Space: 0 MB\n"));
    EXPECT_TRUE(report.contains("Sync user's Used Space: 12 MB\n"));
    EXPECT_TRUE(report.contains("User's e-mail address: (ann@example.com) \n"));
    EXPECT_TRUE(report.contains("\nIt & it = broken + 100%\n"));
    // The blank line right before the run of d pins where the tail starts. With the x still there,
    // or with one d too few, this text would not be found.
    EXPECT_TRUE(report.contains("-------------- Daemon Session Log ----------\n\n" + QString(20480, 'd') + "\n\n"));
    EXPECT_TRUE(report.contains("-------------- Interactive Trace Log ----------\n\n" + QString(20480, 'i') + "\n\n"));
    EXPECT_TRUE(report.contains("-------------- Backup Log ----------\n\noperation trace line\n\n"));
    EXPECT_TRUE(report.contains("sync trace text\n" + QString(96, '*') + "\n"));
    EXPECT_FALSE(report.contains("not sent"));
    EXPECT_TRUE(report.endsWith(QString(96, '*') + "\n"));
}

// The expected value comes from decoding the whole log and taking its right end. A tail read from
// part of the file must give the same text, even where the cut falls inside a character.
TEST_F(ErrorReportTest, ALogTailIsTheLastCharactersOfItsTextHoweverLongTheLog)
{
    // Text of one, two, three and four bytes a character, a byte that is no
    // UTF-8 at all, long enough that only the end of the file is read.
    QByteArray mixed;
    // A round is 1 + 2 + 3 + 4 bytes and a line feed, 11 in all, plus the stray byte in each round
    // divisible by 97. In QString it counts 6 units, as the four-byte character takes two, so
    // bytes and characters drift apart.
    for (int i = 0; i < 40000; ++i)
        mixed += QByteArray("a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80") + (i % 97 == 0 ? "\xff" : "") + "\n";
    // Dropping one byte from the mixed text makes it start at the two-byte character, dropping two
    // makes it start inside it. The last row needs 61440 bytes for 20480 characters, so a tail
    // measured in bytes would come out too short.
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"exact", QByteArray(20480, 'x')},
        {"one over", "y" + QByteArray(20480, 'x')},
        {"short", "only a line\n"},
        {"mixed", mixed},
        {"mixed, a byte later", mixed.mid(1)},
        {"mixed, two bytes later", mixed.mid(2)},
        {"three bytes a character", QByteArray("\xe2\x82\xac").repeated(70000)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = env.root() + "/" + c.name + ".log";
        writeFile(path, c.bytes);
        // Decoding replaces invalid bytes, so the expected text has replacement characters where
        // the stray bytes were.
        const QString whole = QString::fromUtf8(c.bytes);
        EXPECT_EQ(ErrorReport::logTail(path), whole.right(ErrorReport::kTailCharacters));
    }
    // The loop would agree with any value of kTailCharacters. These two lines fix it at 20480: a
    // smaller one would shorten the first, a larger one would bring back the y in the second.
    EXPECT_EQ(ErrorReport::logTail(env.root() + "/exact.log"), QString(20480, 'x'));
    EXPECT_EQ(ErrorReport::logTail(env.root() + "/one over.log"), QString(20480, 'x'));
    // A log that does not exist gives an empty tail, so a report can be built before all logs have
    // been written.
    EXPECT_TRUE(ErrorReport::logTail(env.root() + "/missing.log").isEmpty());
}

TEST_F(ErrorReportTest, ASyncLogIsSentOnlyAsARegularFileAndAtMostItsLastFourMegabytes)
{
    // Any member of the shared group may put entries in the logs folder.
    const QString logs = SessionValues::keyPath("LogsFolderPath");
    const QString privateFolder = env.root() + "/private";
    // Both files in the private folder contain the word "private", so one search at the end covers
    // the linked file and the linked folder. The second has a name that would qualify if the
    // linked folder were entered.
    writeFile(privateFolder + "/secret", "private secret\n");
    writeFile(privateFolder + "/OVSyncInside.log", "private inside\n");
    constexpr qsizetype bound = 4 * 1024 * 1024;
    // The head and tail lines are 22 bytes each, so the file is 44 bytes over the bound. Its last
    // 4194304 bytes leave out the head line and the first 22 letters, and end with the tail line.
    const QByteArray large = "head of the large log\n" + QByteArray(bound, 'l') + "tail of the large log\n";
    writeFile(logs + "/OVSyncLarge.log", large);
    // The letters and the line feed make exactly the bound, the largest size still sent whole.
    writeFile(logs + "/OVSyncExact.log", QByteArray(bound - 1, 'e') + "\n");
    writeFile(logs + "/OVSyncSmall.log", "small sync log\n");
    // The link, the linked folder and the FIFO have names starting like the logs that are sent, so
    // the name alone does not keep them out; their type has to.
    ASSERT_TRUE(QFile::link(privateFolder + "/secret", logs + "/OVSyncLink.log"));
    ASSERT_TRUE(QFile::link(privateFolder, logs + "/OVSyncFolder"));
    // Opening a FIFO for reading normally blocks until a writer opens it. No writer comes here, so
    // a plain open would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(logs + "/OVSyncPipe.log").constData(), 0660), 0);

    const QString report = ErrorReport::logsText({{}, logs});
    // The large one: its end, the bound's worth, after a line that says so.
    const QString cutLine = "[" + logs + "/OVSyncLarge.log is cut: only its last 4194304 bytes follow]\n";
    const qsizetype cut = report.indexOf(cutLine);
    // Stops before a position of -1 is used below. The failure message shows 300 characters, since
    // the report runs to several megabytes.
    ASSERT_GE(cut, 0) << report.left(300).toStdString();
    // The log is plain ASCII, so one byte is one character and the byte bound can serve as a
    // length in the QString.
    EXPECT_EQ(report.mid(cut + cutLine.size(), bound), QString::fromLatin1(large.right(bound)));
    EXPECT_FALSE(report.contains("head of the large log"));
    // One at the bound, and a small one, whole and without the line.
    EXPECT_TRUE(report.contains(QString(bound - 1, 'e') + "\n\n" + QString(96, '*')));
    EXPECT_TRUE(report.contains("small sync log\n\n" + QString(96, '*')));
    EXPECT_EQ(report.count(" is cut: "), 1);
    // Nothing through a link, and no wait on a FIFO.
    EXPECT_FALSE(report.contains("private"));
}

// Adds a local web service and a session that records alerts, so a test can follow a report from
// the window's fields to the posted form and the message shown afterwards.
class SendErrorReportTest : public ErrorReportTest {
protected:
    void SetUp() override
    {
        // The override replaces the base SetUp, so it has to be called by hand; without it there
        // would be no last-login file and the window would refuse to open.
        ErrorReportTest::SetUp();
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs against a
        // server that did not start.
        ASSERT_TRUE(server.start());
        server.pointServiceKeysAt(env);
        env.setKey("WebApplicationHostURL", server.url().toString());
        session.clicks.otherwise = {"OK"};
    }
    // Sends the report and waits until the window says it has finished. False means that the wait
    // ran out, and callers assert on it.
    bool send(SendErrorReportController &window)
    {
        int finished = 0;
        QObject context;
        // Connected before the send, so that a finish signalled during the call is counted too.
        // The context is destroyed before the counter it guards, which ends the connection and
        // keeps a late signal from writing to a dead local.
        QObject::connect(&window, &SendErrorReportController::reportFinished, &context, [&] { ++finished; });
        window.sendErrorReport();
        const bool ended = waitForCondition([&] { return finished == 1; });
        if (!ended)
            ADD_FAILURE() << session.clicks.messages().join(" | ").toStdString() << " requests " << server.requests().size();
        return ended;
    }
    WebServiceStandIn server;
    FakeSession session;
    const QString path = "/cgi-bin/Notify_unicode";
};

TEST_F(SendErrorReportTest, TheReportIsPostedWhole)
{
    server.setReply(path, WebServiceStandIn::Reply::ok("ok"));
    SendErrorReportController window(&session);
    ASSERT_TRUE(window.showErrorReportWindow());
    EXPECT_EQ(window.subjectField()->text(), "Orvane Backup user feedback");
    // Written after the window opened, so finding it in the post shows that logs are read at
    // sending time. Of its 30011 characters the last 20480 are all t, which leaves out the early
    // line.
    writeFile(SessionValues::applicationFile(ApplicationFile::DaemonTraceFilePath), "early line\n" + QByteArray(30000, 't'));
    window.emailField()->setText("ann+x@example.com");
    // Left unencoded, this subject would split into two fields and touch EMAIL. The checks below
    // want it back as one value, with EMAIL holding the support address.
    window.subjectField()->setText("Hi&EMAIL=evil@example.com");
    window.messageArea()->setPlainText("a=b & c + 50%");
    ASSERT_TRUE(send(window));
    ASSERT_EQ(server.requestsFor(path).size(), 1);
    const QMap<QString, QString> fields = server.requestsFor(path).first().formFields();
    EXPECT_EQ(fields.value("EMAIL"), "support@orvane.com");
    EXPECT_EQ(fields.value("SUBJECT"), "Hi&EMAIL=evil@example.com");
    EXPECT_EQ(fields.value("user_email"), "ann+x@example.com");
    EXPECT_TRUE(fields.value("CONTENT").contains("\na=b & c + 50%\n"));
    // The logs read while the window waited are in it, their tails only.
    EXPECT_TRUE(
        fields.value("CONTENT").contains("-------------- Daemon Trace Log ----------\n\n" + QString(20480, 't') + "\n\n"));
    EXPECT_FALSE(fields.value("CONTENT").contains("early line"));
    // EMAIL, SUBJECT, user_email and CONTENT; a value that broke apart at an & could add a key
    // here.
    EXPECT_EQ(fields.size(), 4);
    EXPECT_EQ(session.clicks.messages(), QStringList{"Report sent successfully"});
    EXPECT_FALSE(window.isVisible());
}

// After a failure the window stays open with its fields filled and its progress bar hidden, so the
// same window can send again. The second half of the test relies on that.
TEST_F(SendErrorReportTest, AFailedPostOrARefusedProxyIsReported)
{
    server.setReply(path, WebServiceStandIn::Reply::withStatus(500, "no"));
    SendErrorReportController window(&session);
    ASSERT_TRUE(window.showErrorReportWindow());
    window.emailField()->setText("ann@example.com");
    window.messageArea()->setPlainText("help");
    ASSERT_TRUE(send(window));
    EXPECT_EQ(session.clicks.messages(), QStringList{"Report couldn't be sent successfully.Try again"});
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.progress()->isVisible());

    // Forgets the post that got status 500, so that the empty list below speaks for the second
    // send alone.
    server.clearRequests();
    const std::unique_ptr<WebServiceStandIn> intercepting = WebServiceStandIn::startForgedProxy();
    ASSERT_TRUE(intercepting);
    // The settings change while the window is already open, and the next send has to go by them.
    ASSERT_TRUE(ServiceTestFiles::writeProxySettings(ServiceTestFiles::manualProxy(intercepting->serverPort())));
    ASSERT_TRUE(send(window));
    EXPECT_TRUE(server.requests().isEmpty());
    // The alerts add up over the test: one for the 500 reply, one for the refused proxy.
    EXPECT_EQ(session.clicks.messages().size(), 2);
    EXPECT_EQ(session.clicks.messages().last(), "Report couldn't be sent successfully.Try again");
}

TEST_F(SendErrorReportTest, NobodySignedInGetsNoForm)
{
    // The user name set in memory stays; the missing login file is what differs from the tests in
    // which the window opens.
    QFile::remove(SessionValues::applicationFile(ApplicationFile::LastUserLoginDetailsFilePath));
    SendErrorReportController window(&session);
    EXPECT_FALSE(window.showErrorReportWindow());
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(session.clicks.messages(), QStringList{"Please login to Orvane Backup to send the error report"});
}

} // namespace
