/*
 * Checks which files are believed, by building real folders, links, pipes and owners in a
 * temporary folder and asking FileTrust about them. Two readers are tested, a protected read and
 * an anchor read with rules of its own, then the stamp by which a change to an anchor is noticed.
 * makeFile lays out most of the files read, and tables hold the expected outcomes.
 * SharedFiles::configure changes state the verdicts depend on, so tests that call it set it back
 * to empty at the end. Cases that need a foreign owner run only as root.
 */
#include "EventLoopWait.h"

#include "platform/FileTrust.h"
#include "platform/SharedFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::FileTrust;

namespace {

// A folder of the given mode holding one file "port" of the given mode.
QString makeFile(const QTemporaryDir &root, const QString &folderName, mode_t folderMode, mode_t fileMode,
                 const QByteArray &content = "4560")
{
    const QString folder = root.filePath(folderName);
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/port");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
    // Modes are set after the content is written, the folder's last, so a restrictive mode cannot
    // hinder the setup; chmod also keeps the umask out of the result. Only the last folder of a
    // nested name gets folderMode, and those above it keep what mkpath gave.
    file.close();
    ::chmod(QFile::encodeName(path).constData(), fileMode);
    ::chmod(QFile::encodeName(folder).constData(), folderMode);
    return path;
}

} // namespace

TEST(FileTrust, OnlyAProtectedFileIsReadAndALinkNever)
{
    QTemporaryDir root;
    const QString trusted = makeFile(root, QStringLiteral("private"), 0700, 0644);
    // A link anyone may replace, although its target is protected.
    const QString open = root.filePath(QStringLiteral("open"));
    QDir().mkpath(open);
    ::chmod(QFile::encodeName(open).constData(), 0777);
    QFile::link(trusted, open + QStringLiteral("/port"));
    QDir().mkpath(root.filePath(QStringLiteral("links")));
    QFile::link(trusted, root.filePath(QStringLiteral("links/port")));
    // A plain blocking open of a pipe for reading waits for a writer, and none comes here, so a
    // reader that did so would hang the test instead of failing it.
    QDir().mkpath(root.filePath(QStringLiteral("pipe")));
    ::mkfifo(QFile::encodeName(root.filePath(QStringLiteral("pipe/port"))).constData(), 0600);

    // The link in the open folder breaks two rules and is reported for its folder, not as a link.
    // The sticky folder passes in spite of mode 01777, because there other users cannot rename or
    // remove a file that is not theirs. The large file is one byte over kMaxSize.
    const struct {
        const char *name;
        QString path;
        const char *reason; // empty: readable
    } cases[] = {
        {"a protected file", trusted, ""},
        {"a file in a sticky folder", makeFile(root, QStringLiteral("sticky"), 01777, 0600), ""},
        {"a link in a folder anyone can change", open + QStringLiteral("/port"), "folder writable by others"},
        {"a link in a protected folder", root.filePath(QStringLiteral("links/port")), "a symbolic link"},
        {"a folder anyone can change", makeFile(root, QStringLiteral("writable"), 0777, 0644), "folder writable by others"},
        {"a folder the group can change", makeFile(root, QStringLiteral("group"), 0770, 0644), "folder writable by others"},
        {"a file the group can write", makeFile(root, QStringLiteral("f664"), 0755, 0664), "writable by others"},
        {"a file anyone can write", makeFile(root, QStringLiteral("f646"), 0755, 0646), "writable by others"},
        {"a pipe", root.filePath(QStringLiteral("pipe/port")), "not a regular file"},
        {"a folder", root.filePath(QStringLiteral("private")), "not a regular file"},
        {"a missing file", root.filePath(QStringLiteral("private/none")), "missing"},
        {"a missing folder", root.filePath(QStringLiteral("none/port")), "missing"},
        {"a file too large", makeFile(root, QStringLiteral("large"), 0700, 0600, QByteArray(FileTrust::kMaxSize + 1, 'x')),
         "too large"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString reason;
        const std::optional<QByteArray> content = FileTrust::readProtectedFile(c.path, &reason);
        EXPECT_EQ(reason.toStdString(), std::string(c.reason));
        // *c.reason is the first character, so !*c.reason holds just for the empty string: content
        // is expected exactly when no reason is.
        EXPECT_EQ(content.has_value(), !*c.reason);
        EXPECT_EQ(FileTrust::isProtectedFromOthers(c.path), !*c.reason);
        if (content) {
            EXPECT_EQ(*content, QByteArray("4560"));
        }
    }
}

TEST(FileTrust, FilesAndFoldersOfAnotherUserAreRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    QTemporaryDir root;
    const QString theirFile = makeFile(root, QStringLiteral("file"), 0755, 0644);
    // Only the file changes hands; its folder stays with the user running the test, so the refusal
    // must come from the file's owner.
    ASSERT_EQ(::chown(QFile::encodeName(theirFile).constData(), 65534, 65534), 0);
    const QString inTheirFolder = makeFile(root, QStringLiteral("folder"), 0755, 0644);
    // Here the folder changes hands and the file does not. Mode 0755 grants no write to others,
    // yet a folder's owner can replace what is in it, hence the reason about a writable folder.
    ASSERT_EQ(::chown(QFile::encodeName(root.filePath(QStringLiteral("folder"))).constData(), 65534, 65534), 0);
    QString reason;
    EXPECT_FALSE(FileTrust::readProtectedFile(theirFile, &reason));
    EXPECT_EQ(reason.toStdString(), "owned by another user");
    EXPECT_FALSE(FileTrust::readProtectedFile(inTheirFolder, &reason));
    EXPECT_EQ(reason.toStdString(), "folder writable by others");
}

// The shared application folder lets its group in; a member can put only a
// file of his own there, and that is refused by its owner.
TEST(FileTrust, TheSharedGroupsFolderHoldsTheOwnersFilesOnly)
{
    const group *own = ::getgrgid(::getegid());
    ASSERT_TRUE(own);
    // With the process's own group configured as the shared one, a folder that this group may
    // write passes; without that, the 0770 folder in the first test is refused.
    platform::SharedFiles::configure(QString::fromLocal8Bit(own->gr_name), {});
    QTemporaryDir root;
    const QString owners = makeFile(root, QStringLiteral("shared"), 02770, 0644);
    QString reason;
    EXPECT_TRUE(FileTrust::readProtectedFile(owners, &reason)) << reason.toStdString();
    EXPECT_FALSE(FileTrust::readProtectedFile(makeFile(root, QStringLiteral("open"), 02777, 0644), &reason));
    EXPECT_EQ(reason, QStringLiteral("folder writable by others"));
    if (::geteuid() == 0) {
        // The folder is left as it was accepted above, so only the change to the file can cause
        // the refusal.
        ASSERT_EQ(::chown(QFile::encodeName(owners).constData(), 65534, ::getegid()), 0);
        EXPECT_FALSE(FileTrust::readProtectedFile(owners, &reason));
        EXPECT_EQ(reason, QStringLiteral("owned by another user"));
    }
    platform::SharedFiles::configure(QString(), {});
}

// The file that decides whom the program trusts: believed only where nobody
// but root, this user or the installation can have put it. Each case is
// what a member of the shared group could do, or could have done.
TEST(FileTrust, AnAnchorIsReadOnlyWhereNoOtherUserCanHavePutIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    constexpr uid_t kMember = 65534;
    QTemporaryDir root;
    const QString base = root.path();
    const auto own = [](const QString &path, uid_t owner) {
        // lchown acts on a link itself. With chown, giving away shared/planted would change the
        // Certificates folder it points at and spoil the accepted rows.
        return ::lchown(QFile::encodeName(path).constData(), owner, owner) == 0;
    };
    // The shared folder as laid out: the group may change it, and its
    // Certificates folder is root's alone.
    const QString anchor = makeFile(root, QStringLiteral("shared/Certificates"), 02750, 0644, "ROOT");
    ASSERT_EQ(::chmod(QFile::encodeName(root.filePath(QStringLiteral("shared"))).constData(), 02770), 0);
    // A member's folder, and links on the way.
    const QString membersFolder = makeFile(root, QStringLiteral("member"), 0755, 0644, "ROOT");
    // The folder goes to the member while the file in it stays root's, so this row tests the
    // folder's owner alone.
    ASSERT_TRUE(own(root.filePath(QStringLiteral("member")), kMember));
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("shared/Certificates")), root.filePath(QStringLiteral("rootslink"))));
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("shared/Certificates")), root.filePath(QStringLiteral("shared/planted"))));
    ASSERT_TRUE(own(root.filePath(QStringLiteral("shared/planted")), kMember));
    const QString membersFile = makeFile(root, QStringLiteral("memberfile"), 0755, 0644, "ROOT");
    ASSERT_TRUE(own(membersFile, kMember));
    // The folder around the pipe still belongs to root with mode 0755, so it passes and the file
    // type is what gets reported.
    ASSERT_EQ(::mkfifo(QFile::encodeName(root.filePath(QStringLiteral("memberfile/pipe"))).constData(), 0644), 0);

    // The accepted anchor lies below a folder of mode 02770, while the same mode on the folder
    // holding the file is refused in the group row. A sticky folder, good enough for
    // readProtectedFile, is refused here, and a link is followed when root owns it. Reasons about
    // a folder or link give its full path, so %1 is filled with the temporary folder's.
    const struct {
        const char *name;
        QString path;
        QString reason; // empty: read
    } cases[] = {
        {"root's file in root's folder under the shared folder", anchor, {}},
        {"through a link of root's", root.filePath(QStringLiteral("rootslink/port")), {}},
        {"through a link a member planted", root.filePath(QStringLiteral("shared/planted/port")),
         QStringLiteral("the link %1/shared/planted belongs to another user").arg(base)},
        {"in a member's folder", membersFolder,
         QStringLiteral("the folder %1/member belongs to another user").arg(base)},
        {"a member's file", membersFile, QStringLiteral("it belongs to another user")},
        {"a group-writable folder", makeFile(root, QStringLiteral("group"), 02770, 0644),
         QStringLiteral("the folder %1/group can be changed by users other than its owner").arg(base)},
        {"a group-writable file", makeFile(root, QStringLiteral("groupfile"), 0755, 0664),
         QStringLiteral("it can be changed by users other than its owner")},
        {"a sticky folder anyone may add to", makeFile(root, QStringLiteral("sticky"), 01777, 0644),
         QStringLiteral("the folder %1/sticky can be changed by users other than its owner").arg(base)},
        {"a pipe", root.filePath(QStringLiteral("memberfile/pipe")), QStringLiteral("it is not a regular file")},
        {"a missing file", root.filePath(QStringLiteral("shared/Certificates/none")), QStringLiteral("it is missing")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString reason;
        const std::optional<QByteArray> content = FileTrust::readAnchorFile(c.path, &reason);
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(content.has_value(), c.reason.isEmpty());
        if (content) {
            EXPECT_EQ(*content, QByteArray("ROOT"));
        }
    }

    // The installation's own account may own it: the owner of the shared folder.
    ASSERT_TRUE(own(membersFolder, kMember));
    QString reason;
    EXPECT_FALSE(FileTrust::readAnchorFile(membersFolder, &reason));
    // The member's folder is named as the shared folder, so its owner, uid 65534, counts as the
    // installation's account, and the read refused a moment ago succeeds with nothing changed on
    // disk.
    platform::SharedFiles::configure(QStringLiteral("nogroup"), root.filePath(QStringLiteral("member")));
    EXPECT_TRUE(FileTrust::readAnchorFile(membersFolder, &reason)) << reason.toStdString();
    platform::SharedFiles::configure(QString(), {});
}

// An anchor's stamp changes with everything its trust and its content rest
// on, and with nothing else: the folder's other files come and go freely.
TEST(FileTrust, AnAnchorsStampChangesWithWhatItsTrustRestsOn)
{
    QTemporaryDir root;
    const auto native = [](const QString &path) { return QFile::encodeName(path); };
    // Truncates an existing file and writes into it, so the path keeps the same file; that sets
    // the overwriting case apart from the rename case. The file is closed on return, when the
    // QFile is destroyed.
    const auto write = [](const QString &path, const QByteArray &content) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
    };
    struct Case {
        const char *name;
        // Given the case's folder; the anchor is <folder>/way/root.pem, "way"
        // a link to "certs".
        std::function<bool(const QString &)> change;
        bool changes;
        bool needsRoot = false;
    };
    // Some rows are chosen so that a weaker stamp would miss them: TOOR is as long as ROOT, the
    // renamed file and the copy hold the same content as the original, and closing the outer
    // folder touches no file at all. Loosened modes still get a stamp, as the loop below waits for
    // one that is not empty, so a stamp tells of change and is no verdict that the anchor is
    // trusted.
    const Case cases[] = {
        {"nothing", [](const QString &) { return true; }, false},
        {"another file put beside it",
         [&](const QString &folder) { return write(folder + QStringLiteral("/certs/other.pem"), "OTHER"); }, false},
        {"its folder open to the group",
         [&](const QString &folder) { return ::chmod(native(folder + QStringLiteral("/certs")).constData(), 0775) == 0; },
         true},
        {"a folder above it closed",
         [&](const QString &folder) { return ::chmod(native(folder).constData(), 0700) == 0; }, true},
        {"its mode",
         [&](const QString &folder) {
             return ::chmod(native(folder + QStringLiteral("/certs/root.pem")).constData(), 0664) == 0;
         },
         true},
        {"written over in place, as long as before",
         [&](const QString &folder) { return write(folder + QStringLiteral("/certs/root.pem"), "TOOR"); }, true},
        {"replaced by another file",
         [&](const QString &folder) {
             return write(folder + QStringLiteral("/certs/new.pem"), "ROOT")
                    && ::rename(native(folder + QStringLiteral("/certs/new.pem")).constData(),
                                native(folder + QStringLiteral("/certs/root.pem")).constData())
                           == 0;
         },
         true},
        {"the link on the way pointed at a copy",
         [&](const QString &folder) {
             // remove takes away the link, not the folder it points to. The new target is relative
             // and so resolves beside the link, which leaves the anchor's path as it was.
             return QDir().mkpath(folder + QStringLiteral("/copy"))
                    && write(folder + QStringLiteral("/copy/root.pem"), "ROOT")
                    && QFile::remove(folder + QStringLiteral("/way"))
                    && QFile::link(QStringLiteral("copy"), folder + QStringLiteral("/way"));
         },
         true},
        {"given to another user",
         [&](const QString &folder) {
             return ::chown(native(folder + QStringLiteral("/certs/root.pem")).constData(), 65534, 65534) == 0;
         },
         true, true},
        {"its folder given to another user",
         [&](const QString &folder) {
             return ::chown(native(folder + QStringLiteral("/certs")).constData(), 65534, 65534) == 0;
         },
         true, true},
    };
    QStringList anchors;
    // Each case gets its own folder, named by its index, so one change cannot disturb another
    // case. All are made before the wait below, which then serves them together.
    for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i) {
        const QString folder = root.filePath(QString::number(i));
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/certs")));
        ASSERT_TRUE(write(folder + QStringLiteral("/certs/root.pem"), "ROOT"));
        ASSERT_TRUE(QFile::link(QStringLiteral("certs"), folder + QStringLiteral("/way")));
        anchors << folder + QStringLiteral("/way/root.pem");
    }
    // A stamp is given once a file has not changed for a while.
    ASSERT_TRUE(waitForCondition([&] {
        return std::all_of(anchors.cbegin(), anchors.cend(),
                           [](const QString &anchor) { return !FileTrust::anchorStamp(anchor).isEmpty(); });
    }));
    for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.name);
        // Passes over this row alone, where GTEST_SKIP would end the whole test.
        if (c.needsRoot && ::geteuid() != 0)
            continue;
        const QByteArray before = FileTrust::anchorStamp(anchors.at(i));
        ASSERT_TRUE(c.change(root.filePath(QString::number(i))));
        QByteArray after;
        // The stamp may be empty for a while after a change. Waiting for a real one matters, since
        // an empty value would differ from the earlier stamp and let the comparison pass for the
        // wrong reason.
        ASSERT_TRUE(waitForCondition([&] { return !(after = FileTrust::anchorStamp(anchors.at(i))).isEmpty(); }));
        EXPECT_EQ(after != before, c.changes);
    }

    // The installation's own account, whose files are believed too, is the
    // shared folder's owner: another shared folder may mean another owner.
    const QByteArray before = FileTrust::anchorStamp(anchors.first());
    platform::SharedFiles::configure(QStringLiteral("nogroup"), root.filePath(QStringLiteral("0")));
    EXPECT_NE(FileTrust::anchorStamp(anchors.first()), before);
    platform::SharedFiles::configure(QString(), {});

    // Nothing to vouch for: no file, or no regular one.
    EXPECT_TRUE(FileTrust::anchorStamp(root.filePath(QStringLiteral("none.pem"))).isEmpty());
    // The path exists but names a folder, so being present is not enough for a stamp.
    EXPECT_TRUE(FileTrust::anchorStamp(root.filePath(QStringLiteral("0/certs"))).isEmpty());
    EXPECT_TRUE(FileTrust::anchorStamp(QString()).isEmpty());
}
