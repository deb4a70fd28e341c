// How the rsync-flavoured engine reads its utility's error text.

#include "engines/OVRErrorRules.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

using namespace OVRErrorRules;

// A row is matched without regard to case, and its message replaces the whole text: "open:
// PERMISSION DENIED" becomes "Reason: permission denied", with the "open: " dropped. A text that
// matches no row comes back unchanged, code and all, and so does an empty one.
TEST(OVRErrorRulesTest, MessagesComeFromTheSharedRowsElseTheTextItself)
{
    TestEnvironment env;
    const QList<QPair<QString, QString>> cases = {
        {"open: PERMISSION DENIED", "Reason: permission denied"},
        {"@ERROR: account has been expired", "Error: Account has been expired"},
        {"Orvane_Int_001 error: something new (code 12)", "Orvane_Int_001 error: something new (code 12)"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(getErrorDescription(c.first), c.second) << c.first.toStdString();
}

// Checks the decisions taken on each piece of error text while the process runs. Retry, session
// log and collecting are separate answers: a permission error still asks for a retry although it
// is not logged here.
TEST(OVRErrorRulesTest, StandardErrorWhileRunning)
{
    TestEnvironment env;
    // The first four values after the name are what goes in, the rest what must come out. In
    // logged, nullopt means that no line is written at all, which is not the same as an empty
    // line.
    struct Case {
        const char *name;
        QString text;
        int exitStatus;
        bool stopped;
        bool maintenanceAlready;
        bool ignored, maintenance, retry, collect;
        std::optional<QString> logged;
    };
    // Either an "rsync error" text or a non-zero exit asks for a retry: the first row retries with
    // status 0, the second on status 12 alone. Failed or missing files (status 23), maintenance
    // and a stopped run each override that.
    const QList<Case> cases = {
        {"utility error without a known cause: retry, the text itself logged under this product's name",
         "rsync error: error in rsync protocol data stream (code 12)\n", 0, false, false, false, false, true, false,
         QStringLiteral("Orvane_Int_001 error: error in Orvane_Int_001 protocol data stream (code 12)\n")},
        {"a non-zero exit is enough for a retry", "connection reset", 12, false, false, false, false, true, false,
         QStringLiteral("connection reset")},
        {"a failed file is no reason to restart", "IOERROR: rsync error: x", 23, false, false, false, false, false, false,
         QStringLiteral("IOERROR: Orvane_Int_001 error: x")},
        {"missing files are not logged here", "rsync: link_stat \"/a\" failed: No such file or directory (2)", 23,
         false, false, false, false, false, false, std::nullopt},
        {"permission denied is not logged here", "rsync error: open: Permission denied", 0, false, false, false, false,
         true, false, std::nullopt},
        {"maintenance: flag, no retry", "rsync error: account is under maintenance", 5, false, false, false, true,
         false, false, QStringLiteral("Orvane_Int_001 error: account is under maintenance")},
        {"no retry once the account is under maintenance", "rsync error: x", 5, false, true, false, false, false,
         false, QStringLiteral("Orvane_Int_001 error: x")},
        {"the verification warning is kept for the end", "WARNING: /a failed verification -- update retained (will try again).",
         0, false, false, false, false, false, true, std::nullopt},
        {"stopped run", "rsync error: x", 20, true, false, true, false, false, false, std::nullopt},
        {"only line ends", "\n\r\n", 1, false, false, true, false, false, false, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The last argument is what the run already knows about the account. It blocks the retry
        // but does not raise the maintenance flag again, which comes from the text in hand only.
        const StreamError e = readStreamError(c.text, c.exitStatus, c.stopped, c.maintenanceAlready);
        EXPECT_EQ(e.ignored, c.ignored);
        EXPECT_EQ(e.maintenance, c.maintenance);
        EXPECT_EQ(e.retry, c.retry);
        EXPECT_EQ(e.collect, c.collect);
        EXPECT_EQ(e.sessionLogMessage, c.logged);
        // An ignored text has nothing to show, so the renaming is checked for the others only, in
        // any mix of case.
        if (!c.ignored) {
            EXPECT_FALSE(e.shown.contains(QLatin1String("rsync"), Qt::CaseInsensitive));
        }
    }
}

// Covers the error file read after the process has ended. Here the utility's name gives way to the
// executor's path rather than to the product's name.
TEST(OVRErrorRulesTest, ErrorLogOfAnEndedEngine)
{
    const QString executor = QStringLiteral("/Apps/Orvane/halcove");
    // The name is replaced even in capitals, and a line feed is added behind the text's own. That
    // is why the expected text ends in two.
    const ErrorLog plain = readErrorLog(QStringLiteral("RSYNC error: timeout (code 30)\n"), executor, 30, false);
    EXPECT_TRUE(plain.retry);
    EXPECT_FALSE(plain.maintenance);
    EXPECT_EQ(plain.collected, QStringLiteral("/Apps/Orvane/halcove error: timeout (code 30)\n\n"));

    // A failed file does not restart the list, but its line must still be collected, because the
    // failures are counted from the collected text at the end of the run.
    const ErrorLog file = readErrorLog(QStringLiteral("SFERROR \"/a\", no access\n"), executor, 23, false);
    EXPECT_FALSE(file.retry);
    EXPECT_FALSE(file.collected.isEmpty());

    // An account under maintenance does not restart its engines.
    const ErrorLog maintenance =
        readErrorLog(QStringLiteral("rsync error: account is under maintenance"), executor, 5, false);
    EXPECT_TRUE(maintenance.maintenance);
    EXPECT_FALSE(maintenance.retry);

    // A stopped run and a text of line ends only give the same answer: ignored, with nothing
    // collected, although both exit codes are non-zero.
    for (const ErrorLog &none : {readErrorLog(QStringLiteral("rsync error: x"), executor, 20, true),
                                 readErrorLog(QStringLiteral("\r\n"), executor, 1, false)}) {
        EXPECT_TRUE(none.ignored);
        EXPECT_FALSE(none.retry);
        EXPECT_TRUE(none.collected.isEmpty());
    }
}

TEST(OVRErrorRulesTest, ParseErrorTellsWhetherTheNextListStops)
{
    // A general phrase is not enough by itself: "write failed on /x" does not stop the next list,
    // but the same phrase with "ovzarn" or "No space left on device" does. The first row has its
    // match on the second line, so a harmless first line must not end the search.
    const QList<QPair<QString, bool>> cases = {
        {"ok line\nrsync: write failed on \"/x\": No space left on device (28)", true},
        {"write failed on /x by ovzarn", true},
        {"ovzarn error: error in file IO (code 11)", true},
        {"Path not Found", true},
        {"ERROR: out of memory in flist_expand", true},
        {"[skipped-over limit]", true},
        {"write failed on /x", false},
        {"ERROR: something else", false},
        {"sent 100 bytes  received 20 bytes", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ParseERROR(c.first, false), c.second) << c.first.toStdString();
    // With true as the second argument the answer is true even for a null text.
    EXPECT_TRUE(ParseERROR(QString(), true));
}

TEST(OVRErrorRulesTest, RunEndCountsFailuresAndNamesFailedFiles)
{
    // One line of each kind, with c.txt failing twice. The "rsync error" summary and the "sent"
    // line count as no failure, and the verification warning has a counter of its own.
    const QString collected = QStringLiteral(
        "rsync: link_stat \"/a/b\" failed: No such file or directory (2)\n"
        "SFERROR:\"/Docs/c.txt\",Reason: locked\n"
        "SFERROR:\"/Docs/c.txt\",Reason: locked again\n"
        "WARNING: /Docs/d failed verification -- update retained (will try again).\n"
        "rsync error: some files could not be transferred, error in socket IO (code 10)\n"
        "IOERROR\n"
        "account is under maintenance\n"
        "sent 10 bytes\n");
    const RunErrors errors = parseError(collected);
    // link_stat, both SFERROR lines, the short IOERROR line.
    EXPECT_EQ(errors.failureCount, 4);
    EXPECT_EQ(errors.verificationFailedCount, 1);
    EXPECT_TRUE(errors.maintenance);
    // Four failures give only two log lines. The files are kept by path, so the later reason for
    // c.txt replaces the earlier one, and the bare IOERROR has no path to name.
    EXPECT_EQ(errors.sessionLogLines(),
              QStringList({QStringLiteral("Error: /a/b Reason: No such file or directory"),
                           QStringLiteral("Error: /Docs/c.txt Reason: locked again")}));

    EXPECT_EQ(parseError(QString()).failureCount, 0);
    // A link_stat line without a quoted path is counted but names nothing.
    const RunErrors unnamed = parseError(QStringLiteral("rsync: link_stat failed: No such file or directory"));
    EXPECT_EQ(unnamed.failureCount, 1);
    EXPECT_TRUE(unnamed.failedFiles.isEmpty());
}

// Without a delimiter the path lies between square brackets; with one, the same character opens
// and closes it.
TEST(OVRErrorRulesTest, PathBetweenTheFirstOpeningAndTheLastClosing)
{
    const QChar quote = QLatin1Char('"');
    // Searching for the closing mark from the end keeps marks inside the name: "[/a [1]]" gives
    // "/a [1]". Marks in the wrong order, nothing between them, or a single quote that would have
    // to be both ends give nullopt, not an empty path.
    const QList<std::tuple<QString, std::optional<QChar>, std::optional<QString>>> cases = {
        {"x [/a/b] y", std::nullopt, QStringLiteral("/a/b")},
        {"[/a [1]]", std::nullopt, QStringLiteral("/a [1]")},
        {"] before [", std::nullopt, std::nullopt},
        {"[]", std::nullopt, std::nullopt},
        {"no brackets", std::nullopt, std::nullopt},
        {"link_stat \"/a/\"b\" failed", quote, QStringLiteral("/a/\"b")},
        {"one \" only", quote, std::nullopt},
    };
    for (const auto &[text, delimiter, expected] : cases)
        EXPECT_EQ(PathInBack(text, delimiter), expected) << text.toStdString();
}

TEST(OVRErrorRulesTest, CompletedListsOfTheTwoEngines)
{
    // The two lists are given before and after the call, because asking the question can change
    // engine one's list.
    struct Case {
        const char *name;
        int engine;
        QStringList one, two;
        bool answer;
        QStringList oneAfter, twoAfter;
    };
    // Every row asks for "/p". A match for engine one removes its entry, so the same question
    // would then be answered with no. Engine two clears engine one's entry only when its own list
    // has the path; the fourth row shows that list left alone otherwise.
    const QList<Case> cases = {
        {"engine one uses its entry up", 1, {"/p"}, {"/p"}, true, {}, {"/p"}},
        {"engine one does not look at engine two's list", 1, {}, {"/p"}, false, {}, {"/p"}},
        {"engine two keeps its entry and clears engine one's", 2, {"/p"}, {"/p"}, true, {}, {"/p"}},
        {"engine two does not answer from engine one's list", 2, {"/p"}, {}, false, {"/p"}, {}},
        {"another path", 1, {"/q"}, {"/q"}, false, {"/q"}, {"/q"}},
    };
    // The value 7 is the same for every entry, so comparing two lists comes down to comparing
    // their paths.
    const auto listOf = [](const QStringList &paths) {
        QHash<QString, qint64> list;
        for (const QString &path : paths)
            list.insert(path, 7);
        return list;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QHash<QString, qint64> one = listOf(c.one);
        // Engine two's list is passed as const, since a lookup only reads it; engine one's has to
        // be changeable.
        const QHash<QString, qint64> two = listOf(c.two);
        EXPECT_EQ(containsFileInBackupFileLists(QStringLiteral("/p"), c.engine, one, two), c.answer);
        EXPECT_EQ(one, listOf(c.oneAfter));
        EXPECT_EQ(two, listOf(c.twoAfter));
    }
}
