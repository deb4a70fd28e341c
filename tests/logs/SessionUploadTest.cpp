// The session upload of a finished operation: what is staged where, the
// upload worker against the transfer-utility stand-in, the day's record the
// main controller writes, and the backup summary against the web service
// stand-in.

#include "logs/SessionLogs.h"
#include "logs/SessionUpload.h"

#include "EventLoopWait.h"
#include "ServiceTestFiles.h"
#include "TestEnvironment.h"
#include "WebServiceStandIn.h"
#include "ZarnStandIn.h"

#include "foundation/config/ApplicationFile.h"
#include "foundation/config/User.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/log/LogLines.h"
#include "platform/AtomicFile.h"
#include "session/OnlineLogController.h"
#include "session/SessionValues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The marker for an unreadable file lets a comparison tell it from an empty one.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Gives -1, which no mode can equal, when the path can't be examined. The mask keeps the
// set-group-id bit, needed to see 02770.
int modeOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// The uploads that ended while it lived: result and temporary folder.
struct EndedUploads : QObject {
    // In the order the uploads ended: result 0 for one that was sent, -1 for one that failed or
    // was stopped.
    QList<QPair<int, QString>> ends;
    EndedUploads()
    {
        connect(SessionUpload::shared(), &SessionUpload::uploadEnded, this,
                [this](int result, const QString &folder) { ends.append({result, folder}); });
    }
    int size() const { return int(ends.size()); }
    // Counts from the construction of this object, so it has to exist before the awaited upload
    // can end. More ends than asked for also satisfy the wait.
    bool wait(int count) { return waitForCondition([&] { return size() >= count; }); }
};

// The summaries that ended while it lived: whether each was sent.
struct EndedSummaries : QObject {
    QList<bool> sent;
    EndedSummaries()
    {
        connect(SessionUpload::shared(), &SessionUpload::summaryEnded, this, [this](bool was) { sent.append(was); });
    }
};

// Sorted by name, so it can be compared with a written-out list. Folders are left out, and a
// folder that doesn't exist gives an empty list too.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

class SessionUploadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ServiceTestFiles::prepareTraceFolder();
        // The clock reads the fixture's now at the time of the call, so a test moves time by
        // assigning to it. TearDown has to take the clock away again, because the lambda points
        // into this fixture.
        LogLines::setClock([this] { return now; });
        User *user = User::sharedUser();
        user->setUserName("Alice");
        // Clear and encoded credentials get different texts, so the tests can tell which one is
        // sent: the transfer utility is given the encoded password, the summary service the clear
        // one.
        user->setPassword("clear pass");
        user->setEncodedPwd("encoded-pass");
        user->setEncodedPvtKey("encoded-key");
        user->setPrivateKey("clear key");
        user->setZarnServerIP("srv.example");
        user->setPort("--port=443");
        user->setZarnUser(true);
        user->setISDefaultKey(true);
        log->SetOperationSessionFile(QString());
        log->setOperationStatus("Success");
        log->setOperationStartTime("12-14-2026 09:59:00");
        log->SetSessionPath(sessionFolder());
    }
    // The order matters: stop the running upload, wait for the workers, deliver the events they
    // queued, and then reset the clock and the shared objects. A worker still running could
    // otherwise use a clock whose fixture is gone.
    void TearDown() override
    {
        upload->stopCurrentUpload();
        EXPECT_TRUE(upload->waitForDone(kEventWaitMs));
        QCoreApplication::processEvents();
        LogLines::setClock({});
        log->SetOperationSessionFile(QString());
        log->SetSessionPath(QString());
        User::sharedUser()->setUserName(QString());
    }

    // The views' text files lie in Int, beside the device folder in which an upload is staged.
    QString sessionFolder() const { return SessionValues::applicationFile(ApplicationFile::RootUserFolder) + "/SessionUpload/Int"; }
    QString staging() const
    {
        return QDir::cleanPath(SessionValues::applicationFile(ApplicationFile::RootUserFolder) + "/SessionUpload/Mac");
    }
    // Named after the first upload of the day, at the fixture's starting time. Later uploads that
    // day keep adding to this file under the same name.
    QString dayFile() const { return staging() + "/12-14-2026_12142026100000.xml"; }
    // A session text file of one line, as the views leave it.
    QString writeSessionText(const QString &line)
    {
        // The first line after the session file was cleared makes a new file. Its name has to be
        // fetched now, because staging an upload clears it in the shared log.
        log->AppendOperationMessage(line);
        return log->OperationSessionFile();
    }
    // Uploads once and waits for its end; the result.
    int uploadAndWait(const QString &operation = "Delete")
    {
        EndedUploads ended;
        logs.sessionLogsUploadWithOperationsDetails({{"opType", operation}});
        if (!ended.wait(1))
            return -2;
        return ended.ends.first().first;
    }
    // Starts an upload whose utility hangs until release(); its folder.
    QString stageAndHold(const QString &operation = "Delete")
    {
        zarn.script({ZarnStandIn::Run::hanging()});
        const int before = zarn.received().size();
        logs.sessionLogsUploadWithOperationsDetails({{"opType", operation}});
        EXPECT_TRUE(waitForCondition([&] { return zarn.received().size() > before; }));
        return log->TempSessionFilelocation();
    }
    // A stop concerns the upload that is running, so the end of one is awaited before the next is
    // stopped.
    void release(int uploads = 1)
    {
        EndedUploads ended;
        for (int i = 0; i < uploads; ++i) {
            upload->stopCurrentUpload();
            EXPECT_TRUE(ended.wait(i + 1));
        }
    }

    TestEnvironment env;
    ZarnStandIn zarn{env};
    QDateTime now{QDate(2026, 12, 14), QTime(10, 0, 0)};
    QString machine = "/Mac";
    // The name is asked for through the lambda, so assigning to machine changes the device folder
    // of later uploads.
    SessionLogs logs{[this] { return machine; }};
    OnlineLogController *log = OnlineLogController::SharedOnlineLogController();
    SessionUpload *upload = SessionUpload::shared();
};

} // namespace

TEST_F(SessionUploadTest, AnUploadSendsTheDaysRecordsAndTheSessionText)
{
    const QString text = writeSessionText("Deleted successfully");
    const QString textName = QFileInfo(text).fileName();
    const QString temp = stageAndHold();
    // The folder's digits are month, day, year and time: 12-14-2026 10:00:00 becomes
    // 12142026100000. The slash at the end belongs to the returned path, and the paths built on it
    // below count on that.
    EXPECT_EQ(temp, staging() + "/TEMP12142026100000/");
    // After staging, the path of the text is remembered in logs while the shared log has let go of
    // it, so the next operation starts a file of its own.
    EXPECT_EQ(logs.onlineLogSessionFiles(), text);
    EXPECT_TRUE(log->OperationSessionFile().isEmpty());

    // The staging folder keeps the day's records; the upload has its own copy.
    const QByteArray record = readAll(dayFile());
    EXPECT_TRUE(record.startsWith("<record><DateTime>12-14-2026 10:00:00</DateTime><uname>Alice</uname>"
                                  "<status>Success</status><content>Ref : Username - Alice!!!"))
        << record.toStdString();
    EXPECT_TRUE(record.endsWith("<optype>Delete</optype><lpath>" + textName.toUtf8() + "</lpath>        \n</record>        \n"));
    // The copy to be sent is wrapped in a declaration and root tags. The staged file stays a bare
    // row of records, so that the next upload can append to it.
    EXPECT_EQ(readAll(temp + "Mac/12-14-2026_12142026100000.xml"),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?><records>" + record + "</records>");
    EXPECT_EQ(readAll(temp + "Mac/log/" + textName), "Deleted successfully\r\n");
    // Paths in the list start at the temporary folder: /Mac/log/x.txt is Mac/log/x.txt inside it.
    // The last line has no line end.
    const QByteArray list = "/Mac/12-14-2026_12142026100000.xml\n/Mac/log/" + textName.toUtf8();
    EXPECT_EQ(readAll(staging() + "/BAckup_01.txt"), list);
    EXPECT_EQ(readAll(temp + "BAckup_01.txt"), list);
    EXPECT_EQ(readAll(staging() + "/BackupTime.txt"), "12-14-2026 10:00:00");

    // Every folder made here is the group's in the shared folder, the
    // user's alone in the user's own; none written by others.
    const QString root = env.appRoot() + QLatin1Char('/');
    // The leading 2 in 02770 is the set-group-id bit, through which entries made inside take over
    // the folder's group.
    for (const QString &folder : {SessionValues::applicationFile(ApplicationFile::RootUserFolder) + "/SessionUpload", staging(), temp,
                                  temp + "Mac", temp + "Mac/log"})
        EXPECT_EQ(modeOf(folder), folder.startsWith(root) ? 02770 : 0700) << folder.toStdString();
    for (const QString &file : {dayFile(), staging() + "/BAckup_01.txt", staging() + "/BackupTime.txt",
                                staging() + "/FileCountInfo.plist", temp + "Mac/12-14-2026_12142026100000.xml",
                                temp + "BAckup_01.txt", temp + "error.rtf"})
        EXPECT_EQ(modeOf(file), file.startsWith(root) ? 0660 : 0644) << file.toStdString();

    const QStringList arguments = zarn.received().first().effectiveArguments();
    EXPECT_TRUE(arguments.contains("--files-from=" + temp + "BAckup_01.txt"));
    // The account name goes out in lower case: "Alice" was set and "alice" is expected.
    EXPECT_EQ(arguments.last(), "alice@srv.example::home/backup_restore_logs_do_not_delete/");
    EXPECT_TRUE(arguments.contains("--password-file=encoded-pass"));
    // The list option has to stand right before the folder its paths start from, with the
    // destination as the last argument.
    EXPECT_EQ(arguments.at(arguments.indexOf(temp) - 1), "--files-from=" + temp + "BAckup_01.txt");

    // A stopped upload is a failed one: the text file goes back.
    release();
    EXPECT_EQ(log->state(), 0);
    EXPECT_FALSE(QFileInfo::exists(temp));
    // The text is back under its old path with its content unchanged, so a later upload can pick
    // it up.
    EXPECT_EQ(readAll(text), "Deleted successfully\r\n");
}

TEST_F(SessionUploadTest, StagingCases)
{
    // The first upload of a day clears earlier days' files, and keeps the
    // upload's own two, today's continuous-protection log and folders.
    QDir().mkpath(staging() + "/older folder");
    // Seven old files, of which four survive: the two upload files, FileCountInfo.plist and
    // today's cdplogs file. Yesterday's day file and cdplogs file and notes.txt have to go.
    for (const char *name : {"12-13-2026_12132026080000.xml", "BAckup_01.txt", "BackupTime.txt", "FileCountInfo.plist",
                             "12142026_cdplogs.txt", "12132026_cdplogs.txt", "notes.txt"})
        platform::AtomicFile::write(staging() + "/" + name, "old");
    EXPECT_EQ(uploadAndWait(), 0);
    EXPECT_EQ(filesIn(staging()), (QStringList{"12-14-2026_12142026100000.xml", "12142026_cdplogs.txt", "BAckup_01.txt",
                                               "BackupTime.txt", "FileCountInfo.plist"}));
    EXPECT_TRUE(QFileInfo(staging() + "/older folder").isDir());
    // Without a session text file the list has one line.
    EXPECT_EQ(readAll(staging() + "/BAckup_01.txt"), "/Mac/12-14-2026_12142026100000.xml");
    EXPECT_EQ(log->state(), 1);

    // A second upload that day appends to the same file and sends both.
    now = now.addSecs(60);
    const QString temp = stageAndHold("Rename");
    const QByteArray both = readAll(dayFile());
    EXPECT_EQ(both.count("<record>"), 2);
    EXPECT_TRUE(both.contains("<optype>Rename</optype>"));
    EXPECT_EQ(readAll(temp + "Mac/12-14-2026_12142026100000.xml"),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?><records>" + both + "</records>");
    release();

    // "_MAC" is no part of the device folder.
    machine = "/Book_MAC";
    zarn.script({ZarnStandIn::Run::printing({})});
    EXPECT_EQ(uploadAndWait(), 0);
    const QString book = SessionValues::applicationFile(ApplicationFile::RootUserFolder) + "/SessionUpload/Book";
    EXPECT_EQ(readAll(book + "/BAckup_01.txt"), "/Book/12-14-2026_12142026100100.xml");
    EXPECT_EQ(zarn.received().last().effectiveArguments().last(),
              "alice@srv.example::home/backup_restore_logs_do_not_delete/");

    // A local operation stages nothing; the day's record still names its
    // session text file.
    const int runs = zarn.received().size();
    const QString text = writeSessionText("Deleted from the drive");
    EndedUploads ended;
    // No upload comes and so no end is signalled, which is why the workers are awaited here
    // instead of an upload's end. The text file stays where it was, since nothing was staged.
    logs.sessionLogsUploadWithOperationsDetails({{"opType", "Local Delete"}});
    EXPECT_TRUE(upload->waitForDone(kEventWaitMs));
    EXPECT_EQ(ended.size(), 0);
    EXPECT_EQ(zarn.received().size(), runs);
    EXPECT_EQ(logs.onlineLogSessionFiles(), text);
    EXPECT_TRUE(QFileInfo::exists(text));
    logs.sendSessionLogInformationWithOperation("Local Delete", 2, 0, text, "00:00:05", false);
    EXPECT_TRUE(readAll(SessionValues::applicationFile(ApplicationFile::SessionLogsNewFolderPath) + "/LOGXML/12-14-2026.xml")
                    .contains("<lpath>" + QFileInfo(text).fileName().toUtf8() + "</lpath>"));

    // A device folder name that is not one plain name stages nothing.
    for (const QString bad : {"/..", "/a/b", "/", "/x\ty"}) {
        SCOPED_TRACE(bad.toStdString());
        machine = bad;
        logs.sessionLogsUploadWithOperationsDetails({{"opType", "Delete"}});
        EXPECT_TRUE(upload->waitForDone(kEventWaitMs));
        EXPECT_EQ(zarn.received().size(), runs);
    }
    // None of the four names left a folder: there are just the two device folders and Int, where
    // the text files lie.
    EXPECT_EQ(QDir(SessionValues::applicationFile(ApplicationFile::RootUserFolder) + "/SessionUpload")
                  .entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              (QStringList{"Book", "Int", "Mac"}));
}

TEST_F(SessionUploadTest, EveryFailureKeepsTheSessionText)
{
    ZarnStandIn::Run errorText;
    // This run leaves its exit code alone and just writes to the error file; that has to be enough
    // to fail the upload.
    errorText.errFileChunks = {"upload failed\n"};
    struct Case {
        const char *name;
        ZarnStandIn::Run run;
        bool missingUtility;
        int result;
    };
    const QList<Case> cases = {
        {"success", ZarnStandIn::Run::printing({}), false, 0},
        {"error text", errorText, false, -1},
        {"non-zero exit", ZarnStandIn::Run::failing("", 2), false, -1},
        {"crash", ZarnStandIn::Run::crashing(), false, -1},
        {"no utility", ZarnStandIn::Run::printing({}), true, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Names are made from the time to the second, so a new second keeps the files of one case
        // apart from those of the last.
        now = now.addSecs(1);
        zarn.script({c.run});
        // The path stays changed for the rest of the test, so this case has to be the last in the
        // list.
        if (c.missingUtility)
            env.setKey("ExecuterPathZarn", env.root() + "/no-such-utility");
        const QString text = writeSessionText(QString("line of %1").arg(c.name));
        EXPECT_EQ(uploadAndWait(), c.result);
        // A sent upload sets the state to 1 and its text is gone; a failed one sets 0 and the text
        // is back in its folder.
        EXPECT_EQ(log->state(), c.result == 0 ? 1 : 0);
        EXPECT_EQ(QFileInfo::exists(text), c.result != 0);
        if (c.result != 0) {
            EXPECT_EQ(readAll(text), QString("line of %1\r\n").arg(c.name).toUtf8());
            log->SetOperationSessionFile(QString());
        }
        // No temporary upload folder is left behind.
        EXPECT_EQ(QDir(staging()).entryList({"TEMP*"}, QDir::Dirs), QStringList());
    }
}

TEST_F(SessionUploadTest, ATextPutBackGoesWithTheNextUpload)
{
    zarn.script({ZarnStandIn::Run::failing("", 2)});
    const QString first = writeSessionText("Deleted /a");
    EXPECT_EQ(uploadAndWait(), -1);
    ASSERT_TRUE(QFileInfo::exists(first));

    // The next operation's text, maybe of the same second, is a file of its
    // own; its upload sends both.
    now = now.addSecs(1);
    const QString second = writeSessionText("Renamed /b");
    ASSERT_NE(second, first);
    EXPECT_EQ(readAll(first), "Deleted /a\r\n");
    const QString temp = stageAndHold("Rename");
    QStringList listed = QString::fromUtf8(readAll(temp + "BAckup_01.txt")).split('\n');
    // The day's file comes first in the list. The order of the texts behind it isn't fixed here,
    // so both sides are sorted before they are compared.
    EXPECT_EQ(listed.takeFirst(), "/Mac/12-14-2026_12142026100000.xml");
    listed.sort();
    QStringList expected{"/Mac/log/" + QFileInfo(first).fileName(), "/Mac/log/" + QFileInfo(second).fileName()};
    expected.sort();
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(readAll(temp + "Mac/log/" + QFileInfo(first).fileName()), "Deleted /a\r\n");
    EXPECT_EQ(readAll(temp + "Mac/log/" + QFileInfo(second).fileName()), "Renamed /b\r\n");
    // While the upload is held, both texts are out of the session folder, so another upload staged
    // meanwhile couldn't send them again.
    EXPECT_EQ(filesIn(sessionFolder()), QStringList());
    release();
    // That one failed too: both wait for an upload with no text of its own.
    EXPECT_EQ(filesIn(sessionFolder()).size(), 2);
    zarn.script({ZarnStandIn::Run::printing({})});
    now = now.addSecs(1);
    EXPECT_EQ(uploadAndWait(), 0);
    // This operation wrote no text, so the two lines are the two texts put back after the
    // failures.
    EXPECT_EQ(readAll(staging() + "/BAckup_01.txt").count("/Mac/log/"), 2);
    EXPECT_EQ(filesIn(sessionFolder()), QStringList());
}

TEST_F(SessionUploadTest, UploadsStagedTogetherRunOneAfterTheOther)
{
    const QString firstText = writeSessionText("first");
    const QString first = stageAndHold();
    // Staged in the same second as the first, while it still runs.
    const QString secondText = writeSessionText("second");
    // The script covers both runs: the one in progress, which stays held, and the next one, which
    // ends normally.
    zarn.script({ZarnStandIn::Run::hanging(), ZarnStandIn::Run::printing({})});
    logs.sessionLogsUploadWithOperationsDetails({{"opType", "Rename"}});
    const QString second = log->TempSessionFilelocation();
    // The clock hasn't moved, so the plain name is taken by the first upload's folder and this one
    // gets the ending _2.
    EXPECT_EQ(second, staging() + "/TEMP12142026100000_2/");
    // The first upload's text was moved away when it was staged, so this list names just the
    // second one.
    EXPECT_EQ(readAll(second + "BAckup_01.txt"), "/Mac/12-14-2026_12142026100000.xml\n/Mac/log/"
                                                     + QFileInfo(secondText).fileName().toUtf8());
    EXPECT_TRUE(readAll(first + "BAckup_01.txt").endsWith(QFileInfo(firstText).fileName().toUtf8()));
    // The second upload is staged in full but hasn't reached the utility: it waits for the first
    // to end.
    EXPECT_EQ(zarn.received().size(), 1);

    EndedUploads ended;
    // One stop for two ends: it ends the first with -1, and the second then starts by itself and
    // ends with 0.
    upload->stopCurrentUpload();
    ASSERT_TRUE(ended.wait(2));
    EXPECT_EQ(ended.ends.at(0), qMakePair(-1, first));
    EXPECT_EQ(ended.ends.at(1), qMakePair(0, second));
    ASSERT_EQ(zarn.received().size(), 2);
    EXPECT_TRUE(zarn.received().at(1).effectiveArguments().contains("--files-from=" + second + "BAckup_01.txt"));
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_FALSE(QFileInfo::exists(second));
    // The stopped one's text came back; the sent one's (named to the same
    // second) went with its folder.
    EXPECT_EQ(readAll(firstText), "first\r\n");
    EXPECT_EQ(filesIn(sessionFolder()), QStringList{QFileInfo(firstText).fileName()});
}

TEST_F(SessionUploadTest, TheStateKeepsOrRemovesTheTemporaryFolder)
{
    const QString temp = env.root() + "/TEMPx/";
    QDir().mkpath(temp + "Mac");
    // OperationState acts on the folder named here. State 0 leaves it in place and state 1 removes
    // it with its content.
    log->SetTempSessionFilelocation(temp);
    log->OperationState(0);
    EXPECT_EQ(log->state(), 0);
    EXPECT_TRUE(QFileInfo(temp).isDir());
    log->OperationState(1);
    EXPECT_EQ(log->state(), 1);
    EXPECT_FALSE(QFileInfo::exists(temp));

    struct Case {
        const char *name;
        int code;
    };
    // An unlisted name gives 0. The spelling counts: "Schedule Backup" is 2 here and "Scheduled
    // Backup" is 0, the other way round from the day record's table, where the second is the one
    // with code 2.
    for (const Case &c : {Case{"Backup", 1}, Case{"Schedule Backup", 2}, Case{"Archive Cleanup", 8},
                          Case{"Schedule Restore", 11}, Case{"Scheduled Backup", 0}, Case{"Local Delete", 0}})
        EXPECT_EQ(OnlineLogController::getOperationType(c.name), c.code) << c.name;
}

TEST_F(SessionUploadTest, DayRecordsGoToTheDayOfTheirTime)
{
    const QString folder = SessionValues::applicationFile(ApplicationFile::SessionLogsNewFolderPath) + "/LOGXML";
    // The two records are one second apart across midnight, so each has to land in the file of its
    // own date.
    now = QDateTime(QDate(2026, 12, 14), QTime(23, 59, 59));
    logs.sendSessionLogInformationWithOperation("Delete", 3, 0, QString(), QString(), false);
    now = QDateTime(QDate(2026, 12, 15), QTime(0, 0, 0));
    // With the last argument false, a count of 0 was written as 0 in the first call. Here it is
    // true, and both counts come out as "-".
    logs.sendSessionLogInformationWithOperation("Rename", 0, 0, "/x/r.txt", "00:00:01", true);
    EXPECT_EQ(filesIn(folder), (QStringList{"12-14-2026.xml", "12-15-2026.xml"}));
    EXPECT_EQ(modeOf(folder), 0700);
    EXPECT_EQ(modeOf(folder + "/12-14-2026.xml"), 0644);
    const QByteArray late = readAll(folder + "/12-14-2026.xml");
    EXPECT_TRUE(late.contains("<datetime>12-14-2026 23:59:59</datetime>"));
    // The end time reads like the start time: 24 hours, whatever the clock.
    EXPECT_TRUE(late.contains("Delete End Time : 12-14-2026 23:59:59!!!"));
    // The duration passed was empty, so the element is left out instead of written empty.
    EXPECT_FALSE(late.contains("<duration>"));
    EXPECT_TRUE(late.contains("<files>3</files>\n    <filesinsync>0</filesinsync>"));
    EXPECT_TRUE(late.contains("<lpath>No File</lpath>    <logfile>No File</logfile>"));
    const QByteArray early = readAll(folder + "/12-15-2026.xml");
    EXPECT_TRUE(early.contains("<datetime>12-15-2026 00:00:00</datetime>"));
    EXPECT_TRUE(early.contains("<files>-</files>\n    <filesinsync>-</filesinsync>"));
    EXPECT_TRUE(early.contains("Files considered for Rename: -!!!Files already present in the restore location: -!!!"));

    // A day file someone else wrote without our closing tag is left alone.
    platform::AtomicFile::write(folder + "/12-15-2026.xml", "<foreign/>");
    logs.sendSessionLogInformationWithOperation("Delete", 1, 0, QString(), QString(), false);
    EXPECT_EQ(readAll(folder + "/12-15-2026.xml"), "<foreign/>");
    // The logger may still hold lines, so it is flushed before the trace is read.
    HCBackupProgressLogger::progressLogger()->flushAll();
    EXPECT_TRUE(ServiceTestFiles::appInterfaceTrace().contains("Session record not added"));
}

// The staging folder is the account's, in the shared folder, where another
// member may have put a link or a FIFO under the day's file name: neither is
// read through, added to or sent, and staging does not wait on the FIFO.
TEST_F(SessionUploadTest, ADaysFileThatIsNoFileIsNeitherReadThroughNorSent)
{
    // The link's target lies outside the staging folder and has known content, so anything added
    // through the link would show there.
    const QString secret = env.home() + "/secret.txt";
    ASSERT_TRUE(platform::AtomicFile::write(secret, "the user's own words", platform::FileAccess::Secret));
    ASSERT_TRUE(QDir().mkpath(staging()));
    // Today's date but an hour before the clock's time: staging has to find the day's file by its
    // date, not by the name it would choose itself.
    const QString planted = staging() + "/12-14-2026_12142026090000.xml";
    const int runs = zarn.received().size();
    // Waits for the workers, so an upload started by mistake would already be counted among the
    // runs when they are compared.
    const auto stage = [&] {
        logs.sessionLogsUploadWithOperationsDetails({{"opType", "Delete"}});
        EXPECT_TRUE(upload->waitForDone(kEventWaitMs));
    };

    ASSERT_TRUE(QFile::link(secret, planted));
    stage();
    ASSERT_TRUE(QFileInfo(planted).isSymLink());
    EXPECT_EQ(readAll(secret), "the user's own words");
    EXPECT_EQ(zarn.received().size(), runs);
    EXPECT_EQ(QDir(staging()).entryList({"TEMP*"}, QDir::Dirs), QStringList());

    ASSERT_TRUE(QFile::remove(planted));
    // Opening a FIFO for reading normally blocks until someone opens it for writing, so a plain
    // open here would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(planted).constData(), 0660), 0);
    stage();
    EXPECT_EQ(zarn.received().size(), runs);
    HCBackupProgressLogger::progressLogger()->flushAll();
    // One trace line for the link and one for the FIFO, both naming the same path.
    EXPECT_EQ(ServiceTestFiles::appInterfaceTrace().count("the day's session file is not used: " + planted), 2)
        << ServiceTestFiles::appInterfaceTrace().toStdString();
}

TEST_F(SessionUploadTest, TheBackupSummaryGoesOutOnAWorker)
{
    WebServiceStandIn server;
    ASSERT_TRUE(server.start());
    // The server has to be started first, because its address is written into the keys that the
    // upload reads.
    server.pointServiceKeysAt(env);
    env.setKey("BackupSummaryHostURL", server.url().toString());
    const QString path = "/cgi-bin/orvane_backup_summary.cgi";
    server.setReply(path, WebServiceStandIn::Reply::delayed(300, "ok"));
    // Characters that break a form unless they are encoded: & would split a field, = would end a
    // name, + would be read as a blank, and é needs more than one byte in UTF-8.
    User::sharedUser()->setUserName("al&ce=+é");
    User::sharedUser()->setPassword("p&ss=+wörd");
    machine = "/Mac_MAC";

    const QVariantMap backup{{"opType", "Backup"}, {"FileCount", 5},       {"SuccessCount", 3},
                             {"FailureCount", 1},  {"AlreadyPresent", 1}, {"totalSize", "1 GB & more"}};
    EndedSummaries summaries;
    bool timerFired = false;
    // The 10 ms timer can fire just when the main event loop runs. Had the request blocked the
    // main thread for the 300 ms of the delayed reply, the check below would see the summary ended
    // too early.
    QTimer::singleShot(10, [&] { timerFired = true; });
    logs.sessionLogsUploadWithOperationsDetails(backup);
    // The main thread goes on while the service holds its reply.
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_TRUE(waitForCondition([&] { return timerFired; }));
    EXPECT_TRUE(summaries.sent.isEmpty());
    ASSERT_TRUE(waitForCondition([&] { return !summaries.sent.isEmpty(); }));
    EXPECT_TRUE(summaries.sent.first());

    const WebServiceStandIn::Request sent = server.requestsFor(path).first();
    EXPECT_EQ(sent.header("Content-Type"), "application/x-www-form-urlencoded");
    // The whole map is compared, so an extra field fails as well as a missing one. The values are
    // decoded again and have to equal what was set, with "_MAC" taken off the device name and
    // totalSize sent as backup_quota.
    EXPECT_EQ(sent.formFields(), (QMap<QString, QString>{{"username", "al&ce=+é"},
                                                         {"password", "p&ss=+wörd"},
                                                         {"device_type", "2"},
                                                         {"backup_status", "S"},
                                                         {"backup_type", "1"},
                                                         {"backup_quota", "1 GB & more"},
                                                         {"backup_date", "12-14-2026 10:00:00"},
                                                         {"device_name", "Mac"},
                                                         {"backup_file_count", "5"},
                                                         {"backup_success_file_count", "3"},
                                                         {"backup_failure_file_count", "1"},
                                                         {"existing_file_count", "1"}}));
    HCBackupProgressLogger::progressLogger()->flushAll();
    // Part of the password set above, looked for after the flush so that lines still held back are
    // included.
    EXPECT_FALSE(ServiceTestFiles::appInterfaceTrace().contains("wörd"));

    // No summary without files, for legacy accounts, or for other operations.
    server.clearRequests();
    QVariantMap noFiles = backup;
    noFiles.insert("FileCount", 0);
    logs.sessionLogsUploadWithOperationsDetails(noFiles);
    QVariantMap local = backup;
    local.insert("opType", "Local Backup");
    logs.sessionLogsUploadWithOperationsDetails(local);
    // Switched off for this one call and on again, since the proxy part below needs an account
    // that does send summaries.
    User::sharedUser()->setZarnUser(false);
    logs.sessionLogsUploadWithOperationsDetails(backup);
    User::sharedUser()->setZarnUser(true);
    // Waiting for the workers and then handling their queued signals gives an unwanted summary
    // time to show. The count must still be the 1 from above.
    EXPECT_TRUE(upload->waitForDone(kEventWaitMs));
    QCoreApplication::processEvents();
    EXPECT_EQ(summaries.sent.size(), 1);
    EXPECT_TRUE(server.requests().isEmpty());

    // A proxy that fails the trust check gets nothing.
    const std::unique_ptr<WebServiceStandIn> intercepting = WebServiceStandIn::startForgedProxy();
    ASSERT_TRUE(intercepting);
    ASSERT_TRUE(ServiceTestFiles::writeProxySettings(ServiceTestFiles::manualProxy(intercepting->serverPort())));
    logs.sessionLogsUploadWithOperationsDetails(backup);
    // The end is signalled for a failed summary too, with false, so a caller waiting for it isn't
    // left hanging.
    ASSERT_TRUE(waitForCondition([&] { return summaries.sent.size() == 2; }));
    EXPECT_FALSE(summaries.sent.last());
    EXPECT_TRUE(server.requests().isEmpty());
    HCBackupProgressLogger::progressLogger()->flushAll();
    EXPECT_TRUE(ServiceTestFiles::appInterfaceTrace().contains("Proxy Failure:Send data to dashboard failed"));
}
