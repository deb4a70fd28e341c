// What any member of the shared group may put at a name under the shared
// folder, met by the one reader and writer every file there goes through.

#include "platform/AtomicFile.h"
#include "platform/FileModes.h"
#include "platform/KeyedArchive.h"
#include "platform/PropertyList.h"
#include "platform/SharedFiles.h"

#include "FileInspection.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::SharedFiles;

namespace {

using FileInspection::entryOf;
using FileInspection::bytesOf;

// The mode is set by chmod after writing because the mode a file is created with is cut by the
// umask: 0666 would end as 0644 under a umask of 022, and the world-writable plant would not be
// one. A failed open, a short write or a failed chmod gives false, so callers assert on it.
bool put(const QString &path, const QByteArray &content, mode_t mode)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size()
        && ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// Gives each test a fresh temporary folder with the shared and the private folder side by side,
// and sorts what the handler is told into two lists the tests compare.
class SharedFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = dir.filePath(QStringLiteral("shared"));
        privateFolder = dir.filePath(QStringLiteral("private"));
        // Makes the shared folder itself along with Logs. The trace test needs Logs to be there
        // already, as append does not create a missing folder.
        ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/Logs")));
        ASSERT_TRUE(QDir().mkpath(privateFolder));
        // The test's own group stands for the shared group.
        const group *own = ::getgrgid(::getegid());
        ASSERT_NE(own, nullptr);
        SharedFiles::configure(QString::fromLocal8Bit(own->gr_name), root);
        // Each report becomes one line of path and reason, such as "<path>: it is a link", with
        // "replaced " in front when the entry was replaced. The handler captures the fixture, so
        // it must not outlive it.
        SharedFiles::setRefusalHandler(
            [this](const QString &path, const QString &reason, SharedFiles::Problem problem, bool toldByWriter) {
                (toldByWriter ? toldByWriters : told)
                    << (problem == SharedFiles::Problem::Replaced ? QStringLiteral("replaced ") : QString()) + path
                           + QStringLiteral(": ") + reason;
            });
        secret = privateFolder + QStringLiteral("/secret");
        ASSERT_TRUE(put(secret, "the user's own secret\n", 0600));
    }
    void TearDown() override
    {
        // Cleared before the fixture goes, since the handler writes into its lists. It and the
        // configuration are static, so they would otherwise carry over into the next test.
        SharedFiles::setRefusalHandler({});
        SharedFiles::configure(QString(), QString());
    }

    QTemporaryDir dir;
    QString root;
    QString privateFolder;
    QString secret;
    QStringList told;
    // Failures reported while a FailureToldByWriter is held on the failing thread; the others go
    // to told.
    QStringList toldByWriters;
};

// What a member plants at a name; each refused by the reader with a reason.
struct Plant {
    const char *name;
    // Returns false when the entry could not be made, which stops the test before it judges
    // something that was never planted.
    std::function<bool(const QString &path, const QString &secret)> plant;
    // Compared word for word with the reader's reason, with the line the handler gets and with the
    // note at the head of a replaced trace.
    const char *reason;
    // What a write says it replaced; nothing for a file left as it is.
    const char *replaced = nullptr;
};

// The first two are not regular files, so a property list write replaces them and "replaced" names
// what was there. The last two are regular files that such a write refuses, so "replaced" stays
// null and the refusal carries the reader's reason.
const Plant kPlants[] = {
    {"a link to the user's private file",
     [](const QString &path, const QString &secret) { return QFile::link(secret, path); }, "it is a link",
     "a link"},
    {"a FIFO", [](const QString &path, const QString &) { return ::mkfifo(QFile::encodeName(path).constData(), 0660) == 0; },
     "it is a FIFO", "a FIFO"},
    {"a file of another user and group",
     [](const QString &path, const QString &) {
         // Given away last, once content and mode are in place. Only root can give a file to
         // another user, which is why the tests using this table skip without it.
         return put(path, "planted", 0640) && ::chown(QFile::encodeName(path).constData(), 1, 1) == 0;
     },
     "another user owns it outside the shared group"},
    {"a world-writable file", [](const QString &path, const QString &) { return put(path, "planted", 0666); },
     "every user can change it"},
};

} // namespace

// Runs each plant through three readers and one writer, then checks the planted entry, the secret
// and the folder listing.
TEST_F(SharedFilesTest, PlantedEntriesAreNeitherReadNorWrittenThroughAndTheUsersFileStays)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to plant a file of another user";
    const QByteArray before = bytesOf(secret);
    for (const Plant &p : kPlants) {
        SCOPED_TRACE(p.name);
        const QString path = root + QStringLiteral("/DrivePermissions.plist");
        // Clears what the pass before left at the name. For a link this removes the link and not
        // the secret it points to; on the first pass there is nothing to remove.
        QFile::remove(path);
        ASSERT_TRUE(p.plant(path, secret));
        // Taken before the write, both to choose the expected outcome and to compare mode and
        // owner afterwards. For the link it has to describe the link itself: the secret behind it
        // is a regular file and would turn the expectation round.
        const struct stat planted = entryOf(path);
        told.clear();

        // Read without blocking and without following: refused and told,
        // by every reader.
        const SharedFiles::Contents read = SharedFiles::read(path, 1024);
        EXPECT_EQ(read.status, SharedFiles::Contents::Refused);
        EXPECT_EQ(read.reason, QLatin1String(p.reason));
        EXPECT_EQ(told, QStringList{path + QStringLiteral(": ") + QLatin1String(p.reason)});
        // Emptied so that the next check counts only the two readers that follow.
        told.clear();
        EXPECT_FALSE(platform::PropertyList::read(path).isValid());
        EXPECT_FALSE(platform::KeyedArchive::unarchiveFile(path, {}).isValid());
        // Two equal lines, one from each reader: a refusal is reported once per read, neither
        // swallowed nor doubled.
        EXPECT_EQ(told, QStringList(2, path + QStringLiteral(": ") + QLatin1String(p.reason)));

        // Written: a link or a FIFO is replaced, never written through; a
        // regular file others could change is left as it is. Either is told.
        const bool replaced = !S_ISREG(planted.st_mode);
        told.clear();
        QString error;
        EXPECT_EQ(platform::PropertyList::write(path, QVariantMap{}, platform::PlistFormat::Xml,
                                                platform::FileAccess::Shared, &error),
                  replaced)
            << error.toStdString();
        // A replaced FIFO gives "replaced <path>: a FIFO", while a world-writable file gives
        // "<path>: every user can change it". Exactly one line is expected in either case.
        EXPECT_EQ(told, QStringList{p.replaced ? QStringLiteral("replaced %1: %2").arg(path, QLatin1String(p.replaced))
                                               : path + QStringLiteral(": ") + QLatin1String(p.reason)});
        const struct stat after = entryOf(path);
        if (replaced) {
            EXPECT_TRUE(S_ISREG(after.st_mode));
            EXPECT_EQ(after.st_mode & 07777, 0660u);
        } else {
            EXPECT_EQ(bytesOf(path), QByteArray("planted"));
            // Compares the file type along with the permissions. With the owner below it shows
            // that the file was not swapped for a new one holding the same bytes.
            EXPECT_EQ(after.st_mode, planted.st_mode);
            EXPECT_EQ(after.st_uid, planted.st_uid);
        }
        EXPECT_EQ(bytesOf(secret), before);
        EXPECT_EQ(entryOf(secret).st_mode & 07777, 0600u);
        // System brings in FIFOs and broken links, and Hidden brings in dot files, so a temporary
        // file left behind by the write would show up here. Logs is a folder and is not listed.
        EXPECT_EQ(QDir(root).entryList(QDir::Files | QDir::System | QDir::Hidden),
                  QStringList{QStringLiteral("DrivePermissions.plist")});
    }
}

TEST_F(SharedFilesTest, ATraceIsAddedToOnlyWhenItCanBeBelievedElseReplacedWithALineSayingSo)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to plant a file of another user";
    const QString trace = root + QStringLiteral("/Logs/AppInterfaceTrace.log");
    const QByteArray before = bytesOf(secret);
    for (const Plant &p : kPlants) {
        SCOPED_TRACE(p.name);
        QFile::remove(trace);
        ASSERT_TRUE(p.plant(trace, secret));
        // Succeeds for all plants, unlike the property list write: a trace that is a regular file
        // others could change is replaced too.
        ASSERT_TRUE(SharedFiles::append(trace, "a line\n"));
        const QByteArray written = bytesOf(trace);
        // The note has to be the very first bytes, so nothing of the "planted" content may remain
        // ahead of it.
        EXPECT_TRUE(written.startsWith("The trace " + trace.toUtf8() + " was replaced, as it could not be added to: "
                                       + QByteArray(p.reason) + "\n"))
            << written.toStdString();
        EXPECT_TRUE(written.endsWith("\na line\n"));
        EXPECT_EQ(entryOf(trace).st_mode & 07777, 0660u);
        EXPECT_EQ(bytesOf(secret), before);
    }
    // One that can be believed is added to.
    ASSERT_TRUE(SharedFiles::append(trace, "another line\n"));
    // Works on the file the last pass left, which append itself made with mode 0660. The two lines
    // stand next to each other, so no second note was written between them.
    EXPECT_TRUE(bytesOf(trace).endsWith("a line\nanother line\n"));
    // No folder, no trace.
    EXPECT_FALSE(SharedFiles::append(root + QStringLiteral("/Missing/Trace.log"), "x\n"));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/Missing")));
}

TEST_F(SharedFilesTest, AFolderOnTheWayThatIsALinkIsNotFollowed)
{
    // A member moves Logs away and puts a link to the user's folder there.
    ASSERT_TRUE(QDir(root).rename(QStringLiteral("Logs"), QStringLiteral("Moved")));
    // From here Logs/secret leads to the user's secret by way of the folder, though its last part
    // is no link. Checking only the final name would let it through.
    ASSERT_TRUE(QFile::link(privateFolder, root + QStringLiteral("/Logs")));
    const QString path = root + QStringLiteral("/Logs/secret");
    const QByteArray before = bytesOf(secret);

    const SharedFiles::Contents read = SharedFiles::read(path, 1024);
    EXPECT_EQ(read.status, SharedFiles::Contents::Refused);
    EXPECT_TRUE(read.bytes.isEmpty());
    EXPECT_FALSE(platform::AtomicFile::write(path, "over"));
    EXPECT_FALSE(SharedFiles::append(path, "over"));
    EXPECT_EQ(bytesOf(secret), before);
    // The secret is still the only file there, so the failed writes left no temporary file behind
    // the link either.
    EXPECT_EQ(QDir(privateFolder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("secret")});
}

TEST_F(SharedFilesTest, FoldersAreTheGroupsAndSecretsStayTheWritersAlone)
{
    const QString details = root + QStringLiteral("/Users/ann/UserInfo.plist");
    // This write comes first and has to create Users and ann. The folders still get the group's
    // mode, as Secret narrows the file alone.
    ASSERT_TRUE(platform::AtomicFile::write(details, "secret", platform::FileAccess::Secret));
    ASSERT_TRUE(platform::AtomicFile::write(root + QStringLiteral("/Users/ann/CDP.plist"), "shared"));
    // The leading 02000 is the setgid bit, which makes new entries take the folder's group instead
    // of the writer's.
    for (const char *folder : {"/Users", "/Users/ann"})
        EXPECT_EQ(entryOf(root + QLatin1String(folder)).st_mode & 07777, 02770u) << folder;
    EXPECT_EQ(entryOf(details).st_mode & 07777, 0600u);
    EXPECT_EQ(entryOf(root + QStringLiteral("/Users/ann/CDP.plist")).st_mode & 07777, 0660u);
    EXPECT_EQ(entryOf(details).st_gid, ::getegid());

    // Outside the shared folder, the user's own folder is the user's alone.
    const QString own = dir.filePath(QStringLiteral("home/.orvane"));
    platform::FileModes::setPrivateRoot(own);
    ASSERT_TRUE(platform::AtomicFile::write(own + QStringLiteral("/Users/ann/Keys/EncKey"), "k",
                                            platform::FileAccess::Secret));
    ASSERT_TRUE(platform::AtomicFile::write(own + QStringLiteral("/Users/ann/Sets.plist"), "s"));
    // The private root is static, so it is reset for later tests. The checks below look only at
    // modes already on disk.
    platform::FileModes::setPrivateRoot(QString());
    // The empty name checks the private root itself. All four folders are 0700, whether a Secret
    // or an ordinary write needed them.
    for (const char *folder : {"", "/Users", "/Users/ann", "/Users/ann/Keys"})
        EXPECT_EQ(entryOf(own + QLatin1String(folder)).st_mode & 07777, 0700u) << folder;
}

TEST_F(SharedFilesTest, ReadsStopAtTheBoundOrKeepTheEnd)
{
    const QString log = root + QStringLiteral("/Logs/OVSync.log");
    ASSERT_TRUE(put(log, "0123456789", 0660));
    // The bound is inclusive: ten bytes pass a bound of 10. With a bound of 4 the same file is
    // refused and no partial content comes back, while KeepTail returns the last four, "6789", and
    // sets cut.
    EXPECT_EQ(SharedFiles::read(log, 10).bytes, QByteArray("0123456789"));
    const SharedFiles::Contents refused = SharedFiles::read(log, 4);
    EXPECT_EQ(refused.status, SharedFiles::Contents::Refused);
    EXPECT_TRUE(refused.bytes.isEmpty());
    const SharedFiles::Contents tail = SharedFiles::read(log, 4, SharedFiles::Oversize::KeepTail);
    EXPECT_EQ(tail.status, SharedFiles::Contents::Read);
    EXPECT_EQ(tail.bytes, QByteArray("6789"));
    EXPECT_TRUE(tail.cut);
    EXPECT_EQ(SharedFiles::read(root + QStringLiteral("/none"), 4).status, SharedFiles::Contents::Missing);
}

TEST_F(SharedFilesTest, AFailureItsWriterTellsReachesTheHandlerMarkedAsToldOnItsThreadOnly)
{
    // A folder in the file's place: it cannot be replaced.
    const QString path = root + QStringLiteral("/Taken.plist");
    // The inner folder keeps the one at the name from being empty, so neither a rename over it nor
    // removing it as an empty folder can succeed.
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/in-the-way")));
    {
        // Marks failures on this thread for as long as it lives. The other thread is joined inside
        // the scope, so its failure falls within that time and still counts as untold; the join
        // also keeps the list from being read while that thread adds to it.
        const SharedFiles::FailureToldByWriter held;
        EXPECT_FALSE(platform::AtomicFile::write(path, "x"));
        // Another thread's write meanwhile is nobody's to tell.
        std::thread([&] { EXPECT_FALSE(platform::AtomicFile::write(path, "y")); }).join();
    }
    EXPECT_EQ(toldByWriters.size(), 1);
    EXPECT_EQ(told.size(), 1);
    // With the holder gone, the same failure on the same thread goes to told: the counts move from
    // 1 and 1 to 1 and 2.
    EXPECT_FALSE(platform::AtomicFile::write(path, "z"));
    EXPECT_EQ(toldByWriters.size(), 1);
    EXPECT_EQ(told.size(), 2);
}
