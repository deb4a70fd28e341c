// How the engine reads the transfer utility's error text and rates.

#include "engines/ZarnErrorRules.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

using namespace ZarnErrorRules;

// The messages are compared character by character, including the uneven spacing of "Reason :" and
// "Reason:". The texts match anywhere in the line and in any letter case, as the upper-case path
// row shows, and a text that fits no row gives the internal error.
TEST(ZarnErrorRulesTest, EachErrorTextGivesItsMessage)
{
    TestEnvironment env;
    const QList<QPair<QString, QString>> cases = {
        {"rsync: Device is NOT connected", "Reason: Device is not connected"},
        {"x failed verification -- update retained (will try again).", "Reason: update retained"},
        {"ovzarn: syntax or usage error (code 1)", "Unable to proceed. Reason : Command compatibility issue with syntax error."},
        {"open: No such file or directory", "Reason : No such file or directory"},
        {"PATH NOT FOUND", "Reason: Path not found"},
        {"open: Permission denied", "Reason: permission denied"},
        {"File name too long", "Reason: File path too long"},
        {"[skipped-over limit]", "Reason: Quota exceeded. For further backups, upgrade your account"},
        {"mount device busy", "Reason: Read error, file possibly open for access"},
        {"No space left on device", "Reason: Not enough free space on device"},
        {"@ERROR: account has been cancelled", "Error: Account has been cancelled"},
        {"@ERROR: account has been expired", "Error: Account has been expired"},
        {"Password Mismatch", "Error: Password Mismatch"},
        {"error in file write for [/a]", "Reason: error in file write"},
        {"ovzarn error: some files could not be transferred", "Error: some files could not be transferred"},
        {"something new", "Reason: Internal Error"},
        // The earlier row wins.
        {"permission denied: no such file or directory", "Reason : No such file or directory"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(getErrorDescription(c.first), c.second) << c.first.toStdString();
}

// The path is what stands between the brackets, and a line without them yields nothing.
TEST(ZarnErrorRulesTest, FailedFilesAreFoundInTheirLines)
{
    struct Case {
        const char *name;
        QString text;
        QList<QPair<QString, QString>> files;
    };
    // The reason keeps the spacing of its source: ", : No such" gives "Reason: No such", while ",
    // open failed" gives "Reason:open failed". Once a text holds "error in file write", the reason
    // is read from before "for [" instead, with its trailing space, and this applies to its other
    // lines as well: "more for [/Volumes/D/e]" gives "Reason:more ".
    const QList<Case> cases = {
        {"an IO error with a bracketed path", "IOERROR [/Users/a/x.txt], : No such file or directory",
         {{"/Users/a/x.txt", "Reason: No such file or directory"}}},
        {"a send error with its own reason", "SFERROR [/a/b] (in halcove), Reason: locked",
         {{"/a/b", "Reason: locked"}}},
        {"a comma only", "IOERROR [/c/d], open failed", {{"/c/d", "Reason:open failed"}}},
        {"file-write mode turns the parts round",
         "ovzarn started\nerror in file write for [/Volumes/D/big.iso]\nmore for [/Volumes/D/e]",
         {{"/Volumes/D/big.iso", "Reason:error in file write "}, {"/Volumes/D/e", "Reason:more "}}},
        {"lines of other kinds and paths without brackets", "ovzarn: something\nIOERROR /no/brackets, : x", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<QPair<QString, QString>> found;
        for (const FailedFile &f : parseFailedFiles(c.text).files)
            found.append({f.path, f.reason});
        EXPECT_EQ(found, c.files);
    }
}

// The answer is true for an error of a file, the account or the system, and false for a lost
// connection, which the engine meets with a restart.
TEST(ZarnErrorRulesTest, ParseErrorTellsFileAndAccountErrorsApart)
{
    struct Case {
        const char *name;
        QString text;
        bool answer;
        int code;
        qint64 failures;
    };
    // The code and the count are independent. A failed file raises the count and leaves the code
    // at kNoError; an account error sets the code and counts no file; a full disk does neither and
    // still answers true.
    const QList<Case> cases = {
        {"a failed file", "IOERROR [/a], : No such file or directory", true, kNoError, 1},
        {"maintenance", "x\naccount is under maintenance", true, kMaintenance, 0},
        {"cancelled", "@ERROR: account has been cancelled", true, kAccountEnded, 0},
        {"protocol", "@ERROR: protocol version mismatch", true, kProtocolMismatch, 0},
        {"disk full", "No space left on device", true, kNoError, 0},
        {"out of memory", "ERROR: out of memory", true, kNoError, 0},
        {"a lost connection", "ovzarn error: Connection refused", false, kNoError, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new state for each case, because an error code left from an earlier one would decide
        // the answer.
        ErrorState state;
        EXPECT_EQ(ParseERROR(c.text, state), c.answer);
        EXPECT_EQ(state.errorCode, c.code);
        EXPECT_EQ(state.failureCount, c.failures);
    }
    ErrorState ended;
    ended.errorCode = kAccountEnded;
    // Once the account has ended, the answer stays true whatever text follows.
    EXPECT_TRUE(ParseERROR("anything", ended));
    EXPECT_EQ(criticalErrorCode("@ERROR: account has been expired"), kAccountEnded);
    EXPECT_EQ(criticalErrorCode("password mismatch"), kPasswordMismatch);
    // No value at all, which is different from a code: connection errors are not critical ones.
    EXPECT_FALSE(criticalErrorCode("Connection refused"));
    EXPECT_TRUE(containsConnectionText("ssh: Operation timed out"));
    EXPECT_FALSE(containsConnectionText("IOERROR [/a]"));
    // The path is returned just as it follows "WARNING:", with the space in front, so a caller
    // that needs a clean path has to trim it.
    EXPECT_EQ(updateVerificationFailed("WARNING: /a/b failed verification -- update retained (will try again)."),
              QString(" /a/b"));
    EXPECT_FALSE(updateVerificationFailed("fine"));
}

TEST(ZarnErrorRulesTest, SpeedIsTheMeanOfTheSamplesAndEstimatesAreComputed)
{
    ZarnTransferSpeed speed;
    // Before any sample the speed is taken as 50 * 1024 bytes a second, so estimates have
    // something to divide by.
    EXPECT_EQ(speed.calulateAverageTransferSpeed(), 51200.0);
    // Space around a sample does not matter, and the units count in steps of 1024.
    speed.addSample(" 1kB/s\n");
    speed.addSample("1MB/s");
    EXPECT_EQ(speed.calulateAverageTransferSpeed(), (1024.0 + 1048576.0) / 2);
    // An unreadable sample is worth the one before it.
    speed.addSample("fast");
    EXPECT_EQ(speed.calulateAverageTransferSpeed(), (1024.0 + 2 * 1048576.0) / 3);
    // Ten samples are kept. Three were there already, so these ten push them all out and the mean
    // is exactly 2 * 1024.
    for (int i = 0; i < 10; ++i)
        speed.addSample("2kB/s");
    EXPECT_EQ(speed.samples().size(), 10);
    EXPECT_EQ(speed.calulateAverageTransferSpeed(), 2048.0);

    // The estimate is the first value times the second, divided by the third: 10 * 150 / 100 = 15.
    // If the second or the third is 0, the answer is a fixed 5, which also avoids dividing by
    // zero.
    EXPECT_EQ(ZarnTransferSpeed::calculateEstimatedTime(10, 100, 0), 5);
    EXPECT_EQ(ZarnTransferSpeed::calculateEstimatedTime(10, 0, 100), 5);
    EXPECT_EQ(ZarnTransferSpeed::calculateEstimatedTime(10, 150, 100), 15);
    EXPECT_EQ(ZarnTransferSpeed::calculateEstimatedTime(100, 1000, 1), 100000);
}

TEST(ZarnErrorRulesTest, ThePercentageNeverShowsHundredBeforeTheEnd)
{
    struct Case {
        double total, done;
        const char *shown;
        double shownDone, shownTotal;
        bool complete;
    };
    // 996 of 1000 is 99.6 percent and would round up to 100, so it is held at 99 until everything
    // is done. More done than the total is cut back to the total and counts as complete. A total
    // of 0 shows nothing done against a substitute total, so the share never divides by zero.
    const QList<Case> cases = {
        {0, 500, "0", 0, 1053741824.0, false},
        {1000, 996, "99", 996, 1000, false},
        {1000, 994, "99", 994, 1000, false},
        {1000, 1000, "100", 1000, 1000, true},
        {1000, 1500, "100", 1000, 1000, true},
        {1000, 250, "25", 250, 1000, false},
    };
    for (const Case &c : cases) {
        const ZarnProgressShare share = ZarnProgressShare::of(c.total, c.done);
        EXPECT_EQ(share.percentageText(), QString(c.shown)) << c.total << " " << c.done;
        EXPECT_EQ(share.done, c.shownDone);
        EXPECT_EQ(share.total, c.shownTotal);
        EXPECT_EQ(share.complete, c.complete);
    }
}
