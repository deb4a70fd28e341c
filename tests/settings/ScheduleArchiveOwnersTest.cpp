// Who owns a scheduled job, and how the one archive of every account and
// console user is written.

#include "SchedulerTestSupport.h"

#include "platform/KeyedArchive.h"
#include "session/ScheduleArchive.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// Gives the permission bits of the file. If stat fails it gives 07777, a value the masked result
// below cannot reach, so a missing file fails the comparison with an expected mode instead of
// passing by chance.
mode_t modeOf(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 07777;
    // The mask drops the file type and the set-id bits: a regular file's 0100660 becomes 0660.
    return info.st_mode & 0777;
}

} // namespace

// An owner key is "account: console". A job belongs to the asked account when the account parts
// are equal and the job's console part is either absent or the console user given as the third
// argument. So "alice" is owned on every console, while "alice: someone-else" is not owned here
// even when asked by that very key. An empty account owns nothing, not even a job with an empty
// owner.
TEST(ScheduleOwners, OwnerKeysAndTheirParts)
{
    struct Case {
        const char *jobOwner;
        const char *asked;
        bool owned;
    };
    // The console user here is "me".
    const Case cases[] = {
        {"alice: me", "alice", true},
        {"alice", "alice", true},
        {"alice: someone-else", "alice", false},
        {"alice: me", "alice: someone-else", true}, // the asked console part is not used
        {"alice: someone-else", "alice: someone-else", false},
        {"alicia: me", "alice", false},
        {"alice: me: more", "alice", false},
        {"bob: me", "alice: me", false},
        {"", "", false},
        {": me", "", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ScheduleArchive::isOwnedBy(QString::fromLatin1(c.jobOwner), QString::fromLatin1(c.asked),
                                             QStringLiteral("me")),
                  c.owned)
            << c.jobOwner << " asked as " << c.asked;
    EXPECT_EQ(ScheduleArchive::ownerKey(QStringLiteral("alice"), QStringLiteral("me")), QStringLiteral("alice: me"));
    EXPECT_EQ(ScheduleArchive::accountPart(QStringLiteral("alice: me")), QStringLiteral("alice"));
    // A bare account name yields a null console part, which tells it apart from a key that has
    // one.
    EXPECT_TRUE(ScheduleArchive::consolePart(QStringLiteral("alice")).isNull());
}

// The archive gets three elements that are no job, followed by four jobs, and the queries must
// count only the jobs that match.
TEST_F(SchedulerTest, OwnerQueriesSkipElementsThatAreNoJobAndWriteThemBackUnchanged)
{
    // Each of these resembles a job in some way: the dictionary has a "username" key and the
    // string is a complete owner key. Neither may be counted, because only an archived job object
    // is a job.
    const QVariantList others{QVariantList{QStringLiteral("an"), QStringLiteral("array")},
                              QVariantMap{{QStringLiteral("username"), QStringLiteral("alice: ") + console}},
                              QStringLiteral("alice: ") + console};
    QVariantList elements = others;
    elements.append(job("alice: " + console, 0, 1).toVariant());
    elements.append(job("alice: other-user", 0, 1).toVariant());
    elements.append(job("alice", 1, 0).toVariant());
    elements.append(job("carol: " + console, 2, 1, "carol").toVariant());
    writeArchive(elements);

    // The two are the job of "alice" on this console and the one with the bare name. Those of the
    // other console user and of carol drop out.
    EXPECT_EQ(scheduler().orvaneSchedulerDetailsForUser(QStringLiteral("alice")).size(), 2);
    EXPECT_EQ(scheduler().orvaneSchedulerDetailsForUser(QStringLiteral("alice: other-user")).size(), 2)
        << "an owner key of another console user matches as the bare name";
    EXPECT_EQ(scheduler().orvaneSchedulerDetailsForCurrentUser().size(), 2);
    EXPECT_TRUE(scheduler().isScheduleBackupInProgressForUser(QStringLiteral("alice")));
    EXPECT_FALSE(scheduler().isScheduleBackupInProgressForUser(QStringLiteral("bob")));
    // Three jobs have status 1, and the first in archive order is the one returned.
    ASSERT_TRUE(scheduler().getRunningSchedule());
    EXPECT_EQ(scheduler().getRunningSchedule()->username, QStringLiteral("alice: ") + console);

    // A save writes the elements that are no job back as they came.
    ASSERT_TRUE(scheduler().saveSchedulerDetails());
    const auto back = ScheduleArchive::read(archivePath());
    ASSERT_TRUE(back);
    // Three others and four jobs make seven. The size is asserted first because the loop below
    // reads by index.
    ASSERT_EQ(back->size(), elements.size());
    for (int i = 0; i < others.size(); ++i)
        EXPECT_EQ(back->at(i), others.at(i)) << i;
}

// With the Zarn flag off, the current user's jobs are matched by the logged user name, so the job
// of plain "alice" is not counted although its console part fits.
TEST_F(SchedulerTest, LegacyAccountsOwnTheirJobsByTheNameTypedAtSignIn)
{
    User::sharedUser()->setZarnUser(false);
    User::sharedUser()->setLoggedUserName(QStringLiteral("alice@example.com"));
    writeArchive({job("alice@example.com: " + console, 0, 1).toVariant(), job("alice: " + console, 0, 0).toVariant()});
    const auto mine = scheduler().orvaneSchedulerDetailsForCurrentUser();
    ASSERT_EQ(mine.size(), 1);
    EXPECT_EQ(mine.first()->username, QStringLiteral("alice@example.com: ") + console);
}

// Each case prepares an archive with a given mode, writes over it and checks the result, the mode
// afterwards and whether the archive can be read.
TEST_F(SchedulerTest, ArchiveModes)
{
    // Every user of the group writes the archive; nobody else may change it.
    struct Case {
        const char *name;
        int before; // -1: no archive yet
        bool written;
        mode_t after;
    };
    const Case cases[] = {
        {"a new archive is the shared group's", -1, true, 0660},
        {"shared with the group: stays shared", 0660, true, 0660},
        {"the owner's alone: given to the group", 0600, true, 0660},
        {"open to others: left as it is", 0666, false, 0666},
        {"the old 0777: left as it is", 0777, false, 0777},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the file and mode left by the case before would decide the next one.
        QFile::remove(archivePath());
        if (c.before >= 0) {
            writeArchive({job("bob: x", 0, 0).toVariant()});
            // The mode is set explicitly because the one a new file gets depends on how it was
            // created and on the umask.
            ASSERT_EQ(::chmod(QFile::encodeName(archivePath()).constData(), mode_t(c.before)), 0);
        }
        EXPECT_EQ(ScheduleArchive::write(archivePath(), {job("alice: " + console, 0, 0).toVariant()}), c.written);
        EXPECT_EQ(modeOf(archivePath()), c.after);
        // Reading follows the same rule as writing: at 0666 and 0777 the read gives nothing,
        // although a file is there.
        EXPECT_EQ(ScheduleArchive::read(archivePath()).has_value(), c.written);
    }
}

TEST_F(SchedulerTest, AnUndecodableArchiveIsKeptAsideAndAnUnopenableOneIsLeftAlone)
{
    const QString folder = QFileInfo(archivePath()).absolutePath();
    QFile damaged(archivePath());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("not an archive");
    damaged.close();
    // The write succeeds over bytes that do not decode, after the old file is renamed with an
    // ".unreadable-" suffix, so its content is not lost.
    ASSERT_TRUE(ScheduleArchive::write(archivePath(), {job("alice: " + console, 0, 0).toVariant()}));
    const QStringList aside = QDir(folder).entryList({QFileInfo(archivePath()).fileName() + QStringLiteral(".unreadable-*")});
    ASSERT_EQ(aside.size(), 1);
    QFile kept(folder + QLatin1Char('/') + aside.first());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("not an archive"));
    EXPECT_EQ(ScheduleArchive::read(archivePath())->size(), 1);

    // An archive that cannot be opened: a folder in its place, and, for
    // anyone but root, a file without permissions.
    QFile::remove(archivePath());
    ASSERT_TRUE(QDir().mkpath(archivePath()));
    // Even an empty list may not replace something that cannot be opened.
    EXPECT_FALSE(ScheduleArchive::write(archivePath(), {}));
    EXPECT_FALSE(scheduler().saveSchedulerDetails()) << "the save fails";
    EXPECT_TRUE(QFileInfo(archivePath()).isDir()) << "left where it is";
    // The one entry is still the file from the first half; a second would mean the folder had been
    // renamed too.
    EXPECT_EQ(QDir(folder).entryList({QFileInfo(archivePath()).fileName() + QStringLiteral(".unreadable-*")}).size(), 1)
        << "not moved aside";
    ASSERT_TRUE(QDir(archivePath()).removeRecursively());
    // Root can open a file whatever its permission bits, so mode 0 would not make the write fail.
    if (::geteuid() == 0)
        return;
    writeJobs({job("alice: " + console, 0, 0)});
    ASSERT_EQ(::chmod(QFile::encodeName(archivePath()).constData(), 0), 0);
    EXPECT_FALSE(ScheduleArchive::write(archivePath(), {}));
    // The owner needs the read permission back before the content can be checked.
    ASSERT_EQ(::chmod(QFile::encodeName(archivePath()).constData(), 0600), 0);
    EXPECT_EQ(ScheduleArchive::read(archivePath())->size(), 1) << "untouched";
}
