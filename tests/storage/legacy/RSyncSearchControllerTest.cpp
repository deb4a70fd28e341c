#include "EventLoopWait.h"
#include "TestEnvironment.h"

#include "storage/legacy/RSyncSearchController.h"
#include "storage/legacy/RSyncSearchControllerDelegateProtocol.h"

#include "foundation/config/User.h"

#include <QDir>
#include <QFile>
#include <QObject>

#include <gtest/gtest.h>

namespace {

// The three kinds of end share one list, so a test sees their number and order as well as their
// kind. Rows add up over portions and also over several runs, since nothing here clears them.
class SearchOwner : public QObject, public RSyncSearchControllerDelegateProtocol {
public:
    void searchDidStart(RSyncSearchController *) override { ++starts; }
    void searchDidReceiveDataWithObject(const QVariantList &rows, RSyncSearchController *) override
    {
        received += rows;
    }
    void searchDidFinishSuccessfully(RSyncSearchController *) override { ends << QStringLiteral("finished"); }
    void searchDidFailWithError(const QString &error, RSyncSearchController *) override
    {
        ends << QStringLiteral("failed: ") + error;
    }
    void searchDidCancel(RSyncSearchController *) override { ends << QStringLiteral("cancelled"); }
    QStringList names() const
    {
        QStringList list;
        for (const QVariant &row : received)
            list << row.toMap().value(QStringLiteral("FileName")).toString();
        return list;
    }
    int starts = 0;
    QVariantList received;
    QStringList ends;
};

// Builds one output record, by default a plain file. The size is padded with spaces on purpose:
// the rows handed to the owner must hold "12" and not " 12 ".
QByteArray line(const char *path, const char *perm = "-rw-r--r--", const char *type = "F")
{
    return QByteArray("<item fname=\"") + path + "\" size=\" 12 \" mod_time=\"2024/01/02 03:04:05\" perm=\"" + perm
        + "\" restype=\"" + type + "\"/>\n";
}

class RSyncSearchRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        standIn = env.root() + QStringLiteral("/standin");
        QDir().mkpath(standIn);
        qputenv("ORVANE_RSYNC_STANDIN_DIR", QFile::encodeName(standIn));
        env.setKey(QStringLiteral("SearchRefFilePath"), env.home() + QStringLiteral("/.orvane/SearchRef"));
        User *user = User::sharedUser();
        user->setLoggedUserName(QStringLiteral("ann"));
        user->setLoggedPassword(QStringLiteral("typed-secret"));
        user->setZarnServerIP(QStringLiteral("legacy.example"));
        // Cleared here so that a later check can tell whether the controller set the variable in
        // this process.
        qunsetenv("RSYNC_PASSWORD");
        controller.setExecutorPath(QStringLiteral(ORVANE_STANDINS_DIR "/orvane-rsync-search-standin"));
        controller.setDelegate(&owner);
    }
    // The variable belongs to the whole test process and would otherwise reach later tests.
    void TearDown() override { qunsetenv("ORVANE_RSYNC_STANDIN_DIR"); }
    // Both files are rewritten on each call, so leaving out err also empties the errors of an
    // earlier script.
    void script(const QByteArray &out, const QByteArray &err = {})
    {
        write(QStringLiteral("stdout.txt"), out);
        write(QStringLiteral("stderr.txt"), err);
    }
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile file(standIn + QLatin1Char('/') + name);
        // A failed assertion leaves this helper but not the test that called it; the test goes on
        // and is marked as failed.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // Gives an empty array while the file does not exist yet, which lets a test poll for it.
    QByteArray recorded(const QString &name) const
    {
        QFile file(standIn + QLatin1Char('/') + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    bool waitForEnd()
    {
        return waitForCondition([this] { return !owner.ends.isEmpty(); });
    }

    // Members are destroyed in reverse order: the controller goes before the owner it reports to,
    // and the environment goes last.
    TestEnvironment env;
    QString standIn;
    SearchOwner owner;
    RSyncSearchController controller;
};

TEST_F(RSyncSearchRun, FiltersRowsAndKeepsThePasswordInTheChild)
{
    // Just the first record may pass. The report.txt in the backup_restore_logs_do_not_delete
    // folder is dropped although its name fits the pattern, and the last line cannot be read as a
    // record.
    script(line("Docs/report.txt") + line("Docs/", "drwxr-xr-x", "D") + line(".") + line("Docs/sub", "drwx", "F")
           + line("backup_restore_logs_do_not_delete/report.txt") + line("Docs/other.pdf") + "not a record\n");
    controller.setSearchKey(QStringLiteral("report*"));
    controller.startSearch();
    EXPECT_EQ(owner.starts, 1);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(owner.ends, QStringList{QStringLiteral("finished")});
    EXPECT_EQ(owner.names(), QStringList{QStringLiteral("Docs/report.txt")});
    EXPECT_EQ(owner.received.at(0).toMap().value(QStringLiteral("FileSize")), QStringLiteral("12"));
    // The rows went to the delegate; the controller's own list is empty after the run.
    EXPECT_TRUE(controller.fileList().isEmpty());

    // The child received the password, yet it is neither in this process's environment nor among
    // the arguments, where a process list would show it.
    EXPECT_EQ(recorded(QStringLiteral("password.txt")), QByteArray("typed-secret"));
    EXPECT_FALSE(qEnvironmentVariableIsSet("RSYNC_PASSWORD"));
    const QString arguments = QString::fromUtf8(recorded(QStringLiteral("received.txt")));
    EXPECT_EQ(arguments.split(QLatin1Char('\n')),
              (QStringList{"-n", "-r", "-v", "-t", "--timeout=90", "--port=65368", "--progress", "--block-size=30720",
                           "ann@legacy.example::halcove//report*", "--xml-output"}));
    EXPECT_FALSE(arguments.contains(QStringLiteral("typed-secret")));
}

// No search key is set here. Files in subfolders are listed too, while the folder record "b/" is
// still left out.
TEST_F(RSyncSearchRun, AnEmptyPatternListsEveryFile)
{
    script(line("a.txt") + line("b/c.jpg") + line("b/", "drwx", "D"));
    controller.startSearch();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(owner.names(), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b/c.jpg")}));
}

TEST_F(RSyncSearchRun, AnErrorInAnyCaseFailsTheSearch)
{
    // The output holds a good row, but the upper-case ERROR on the error stream decides the
    // outcome, and its text is passed on as the message.
    script(line("a.txt"), "rsync ERROR: some files could not be transferred\n");
    controller.startSearch();
    ASSERT_TRUE(waitForEnd());
    ASSERT_EQ(owner.ends.size(), 1);
    EXPECT_TRUE(owner.ends.at(0).startsWith(QStringLiteral("failed: rsync ERROR:")));
    EXPECT_FALSE(controller.isRunning());
}

TEST_F(RSyncSearchRun, LargeOutputArrivesInPortionsInOrder)
{
    QByteArray out;
    QStringList expected;
    // A record takes at least 103 bytes, so 1500 of them exceed 154,000 bytes. A record cut in two
    // between reads has to be joined again, or a name would be missing or broken.
    for (int i = 0; i < 1500; ++i) {
        const QByteArray name = "dir/file" + QByteArray::number(i) + ".txt";
        out += line(name.constData());
        expected << QString::fromUtf8(name);
    }
    script(out);
    controller.startSearch();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(owner.ends, QStringList{QStringLiteral("finished")});
    EXPECT_EQ(owner.names(), expected);
}

TEST_F(RSyncSearchRun, ACancelEndsWithOneCancelAndNothingAfter)
{
    script(line("a.txt"));
    write(QStringLiteral("hang"), "1");
    controller.startSearch();
    // The recorded password shows that the child is running, so the cancel meets a live process
    // and not one still to be launched.
    ASSERT_TRUE(waitForCondition([this] { return !recorded(QStringLiteral("password.txt")).isEmpty(); }));
    controller.cancelSearch();
    // The second cancel must not add a second callback.
    controller.cancelSearch();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(owner.ends, QStringList{QStringLiteral("cancelled")});
    EXPECT_TRUE(controller.searchWasCancelled());

    // Whatever the cancelled run could still send arrives before a second
    // run on the same controller has started its child and ended.
    QFile::remove(standIn + QStringLiteral("/hang"));
    script(line("b.txt"));
    controller.startSearch();
    ASSERT_TRUE(waitForCondition([this] { return owner.ends.size() == 2; }));
    EXPECT_EQ(owner.ends, (QStringList{QStringLiteral("cancelled"), QStringLiteral("finished")}));
    // The owner's rows were not cleared between the runs, so a.txt from the cancelled run would
    // show up here if it had been delivered late.
    EXPECT_EQ(owner.names(), QStringList{QStringLiteral("b.txt")});
}

} // namespace
