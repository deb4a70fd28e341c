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
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

} // namespace

TEST(AtomicFile, MissingFoldersGetTheModeOfTheFilesAccessKind)
{
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("existing"));
    ASSERT_TRUE(QDir().mkpath(existing));
    ASSERT_EQ(::chmod(QFile::encodeName(existing).constData(), 0750), 0);
    const struct {
        const char *name;
        FileAccess access;
        mode_t folderMode;
        mode_t fileMode;
    } cases[] = {
        {"secret", FileAccess::Secret, 0700, 0600},
        {"shared", FileAccess::Shared, 0755, 0644},
    };
    for (const auto &c : cases) {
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
