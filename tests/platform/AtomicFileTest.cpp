/*
 * Exercises atomic file writing in a real temporary folder, for both access kinds. One table pairs
 * each kind with the folder and file modes it must give; both tests walk it, writing through
 * AtomicFile and reading the modes back from the file system. The first covers folders that have
 * to be created, the second the replacement of earlier content and a write that must fail.
 */
#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using platform::AtomicFile;
using platform::FileAccess;

namespace {

mode_t modeOf(const QString &path)
{
    // lstat reports a link itself, not its target. If the call fails and fills in nothing, the
    // zeroed struct gives mode 0, which matches no mode expected here. The mask drops the file
    // type and keeps the set-id and sticky bits.
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

// The modes each access kind gives new folders and files.
struct AccessCase {
    const char *name;
    FileAccess access;
    mode_t folderMode;
    mode_t fileMode;
};
const AccessCase kAccessCases[] = {
    {"secret", FileAccess::Secret, 0700, 0600},
    {"shared", FileAccess::Shared, 0755, 0644},
};

} // namespace

TEST(AtomicFile, MissingFoldersGetTheModeOfTheFilesAccessKind)
{
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("existing"));
    ASSERT_TRUE(QDir().mkpath(existing));
    // Set outright, since mkpath's result depends on the umask. 0750 differs from both 0700 and
    // 0755, so a write that altered it would show.
    ASSERT_EQ(::chmod(QFile::encodeName(existing).constData(), 0750), 0);
    for (const AccessCase &c : kAccessCases) {
        SCOPED_TRACE(c.name);
        const QString top = existing + QLatin1Char('/') + QLatin1String(c.name);
        const QString path = top + QStringLiteral("/inner/file");
        ASSERT_TRUE(AtomicFile::write(path, "content", c.access));
        EXPECT_EQ(modeOf(top), c.folderMode);
        EXPECT_EQ(modeOf(top + QStringLiteral("/inner")), c.folderMode);
        EXPECT_EQ(modeOf(path), c.fileMode);
    }
    // A folder that was already there keeps its mode.
    EXPECT_EQ(modeOf(existing), mode_t(0750));
}

TEST(AtomicFile, UnsyncedWritesReplaceTheWholeFileAndLeaveNothingBeside)
{
    QTemporaryDir dir;
    for (const AccessCase &c : kAccessCases) {
        SCOPED_TRACE(c.name);
        const QString folder = dir.filePath(QLatin1String(c.name));
        const QString path = folder + QStringLiteral("/page");
        QString error;
        ASSERT_TRUE(AtomicFile::writeUnsynced(path, "a longer first content", c.access, &error)) << error.toStdString();
        // Shorter than the first, so a leftover tail of the old content would show.
        ASSERT_TRUE(AtomicFile::writeUnsynced(path, "second", c.access, &error)) << error.toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("second"));
        EXPECT_EQ(modeOf(folder), c.folderMode);
        EXPECT_EQ(modeOf(path), c.fileMode);
        // Hidden entries are listed too, so a leftover temporary file with a dotted name would be
        // seen.
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("page")});
    }
    // A file where the folder should be: refused, with a reason.
    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    ASSERT_TRUE(AtomicFile::write(blocked, "in the way"));
    QString error;
    EXPECT_FALSE(AtomicFile::writeUnsynced(blocked + QStringLiteral("/page"), "x", FileAccess::Secret, &error));
    EXPECT_FALSE(error.isEmpty());
}
