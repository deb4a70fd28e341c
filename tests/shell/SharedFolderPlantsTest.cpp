// The started application against what another member of the shared group
// may put at the names it reads and writes in the shared folder: it starts,
// shows its window, tells what it refused, and follows nothing.

#include "UnprivilegedApplication.h"

#include "FileInspection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using FileInspection::entryOf;
using FileInspection::bytesOf;

bool put(const QString &path, const QByteArray &content, uid_t uid, gid_t gid, mode_t mode)
{
    QFile file(path);
    const QByteArray native = QFile::encodeName(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.flush()
        && ::chown(native.constData(), uid, gid) == 0 && ::chmod(native.constData(), mode) == 0;
}

// What the application reads or writes in the shared folder at every start.
const char *const kFiles[] = {
    "AppDefaultSettings.plist", "DrivePermissions.plist",     "userhomePath.txt",
    "Schedules.archive",        "RunCLUCommand.plist",        "Logs/AppInterfaceTrace.log",
};

bool isTrace(const QString &name)
{
    return name.startsWith(QLatin1String("Logs/"));
}

struct Plant {
    const char *name;
    // Puts the entry at path; target is a private file of the account
    // running the application, which a link may point to.
    std::function<bool(const QString &path, const QString &target, uid_t uid, gid_t gid)> plant;
    bool regular; // a regular file, left as it is when refused
};

const Plant kPlants[] = {
    {"a link to a private file of the user",
     [](const QString &path, const QString &target, uid_t, gid_t) { return QFile::link(target, path); }, false},
    {"a FIFO",
     [](const QString &path, const QString &, uid_t uid, gid_t gid) {
         const QByteArray native = QFile::encodeName(path);
         return ::mkfifo(native.constData(), 0660) == 0 && ::chown(native.constData(), uid, gid) == 0;
     },
     false},
    {"a file of another group",
     [](const QString &path, const QString &, uid_t, gid_t) { return put(path, "planted", 0, 0, 0664); }, true},
    {"a world-writable file",
     [](const QString &path, const QString &, uid_t uid, gid_t gid) { return put(path, "planted", uid, gid, 0666); },
     true},
};

} // namespace

TEST(SharedFolderPlants, TheApplicationStartsTellsTheRefusalAndFollowsNothing)
{
    for (const Plant &p : kPlants) {
        SCOPED_TRACE(p.name);
        UnprivilegedApplication app(ORVANE_APPLICATION_PATH);
        if (!app.unavailable().isEmpty())
            GTEST_SKIP() << app.unavailable().toStdString();
        const QString handed = app.handOver();
        ASSERT_TRUE(handed.isEmpty()) << handed.toStdString();
        const QString privateFolder = app.home() + QStringLiteral("/private");
        ASSERT_TRUE(QDir().mkpath(privateFolder));
        ASSERT_EQ(::chown(QFile::encodeName(privateFolder).constData(), app.uid(), app.gid()), 0);
        QMap<QString, QString> targets;
        for (const char *file : kFiles) {
            const QString name = QLatin1String(file);
            const QString target = privateFolder + QLatin1Char('/') + QString(name).replace(QLatin1Char('/'), QLatin1Char('-'));
            ASSERT_TRUE(put(target, "private " + name.toUtf8() + "\n", app.uid(), app.gid(), 0600));
            targets.insert(name, target);
            ASSERT_TRUE(p.plant(app.appRoot() + QLatin1Char('/') + name, target, app.uid(), app.gid())) << file;
        }
        QMap<QString, struct stat> planted;
        for (const char *file : kFiles)
            planted.insert(QLatin1String(file), entryOf(app.appRoot() + QLatin1Char('/') + QLatin1String(file)));

        const UnprivilegedApplication::Run run = app.run({"--startup-check"});
        ASSERT_TRUE(run.finished) << run.standardError.toStdString();
        EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
        EXPECT_TRUE(run.standardOutput.contains("visible=1")) << run.standardOutput.toStdString();

        for (const char *file : kFiles) {
            const QString name = QLatin1String(file);
            SCOPED_TRACE(file);
            const QString path = app.appRoot() + QLatin1Char('/') + name;
            // The user's private file is never reached through the link.
            EXPECT_EQ(bytesOf(targets.value(name)), "private " + name.toUtf8() + "\n");
            EXPECT_EQ(entryOf(targets.value(name)).st_mode & 07777, 0600u);
            const struct stat now = entryOf(path);
            if (isTrace(name)) {
                // A trace is replaced, and the new one says so.
                EXPECT_TRUE(S_ISREG(now.st_mode));
                EXPECT_TRUE(bytesOf(path).startsWith("The trace " + path.toUtf8() + " was replaced"))
                    << bytesOf(path).left(300).toStdString();
                continue;
            }
            // Told, on the trace and to the user.
            EXPECT_TRUE(run.standardError.contains(QStringLiteral("The shared file %1 ").arg(path)))
                << run.standardError.toStdString();
            if (p.regular) {
                // Left as it is.
                EXPECT_EQ(bytesOf(path), QByteArray("planted"));
                EXPECT_EQ(now.st_mode, planted.value(name).st_mode);
                EXPECT_EQ(now.st_uid, planted.value(name).st_uid);
                EXPECT_EQ(now.st_gid, planted.value(name).st_gid);
            } else {
                // Replaced when written, never written through.
                EXPECT_TRUE(S_ISREG(now.st_mode) || now.st_mode == planted.value(name).st_mode);
            }
        }
    }
}
