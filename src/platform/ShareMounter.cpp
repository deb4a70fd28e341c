/*
 * Runs a mount program as a child process and then works out which folder the share came up in.
 * start() notes the folders already there and launches the command; commandFinished() goes on to
 * the info command or, without one, straight to polling the mount root, which is also the fallback
 * when the info command gives no usable folder. Success, failure and timeout all end in finish(),
 * where mRunning lets only the first one through. The steps are driven by process and timer
 * signals, so they need a running event loop, and one deadline spans them all.
 */
#include "platform/ShareMounter.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <unistd.h>

namespace platform {

ShareMounter::ShareMounter(QObject *parent)
    : QObject(parent)
{
    mDeadline.setSingleShot(true);
    connect(&mDeadline, &QTimer::timeout, this, [this] {
        // Polling begins only after the mount command has exited with 0, so an active mPoll tells
        // which of the two texts fits.
        finish(false, mPoll.isActive() ? QStringLiteral("no new volume appeared under the mount root in time")
                                       : QStringLiteral("the mount command did not end in time"));
    });
    mPoll.setInterval(100);
    connect(&mPoll, &QTimer::timeout, this, &ShareMounter::lookForNewVolume);
}

ShareMounter::~ShareMounter()
{
    if (mProcess) {
        // Disconnected first, so that the end of the killed process does not call back into an
        // object being destroyed.
        mProcess->disconnect(this);
        mProcess->kill();
        mProcess->waitForFinished(1000);
        delete mProcess.data();
    }
}

QSet<QString> ShareMounter::volumeNames() const
{
    // A missing mount root gives an empty set, so if the mount creates the root, each folder in it
    // counts as new.
    const QStringList names = QDir(mMountRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return QSet<QString>(names.cbegin(), names.cend());
}

bool ShareMounter::start(const Request &request)
{
    if (mRunning || request.command.isEmpty() || request.command.first().isEmpty())
        return false;
    mRunning = true;
    mMountedName.clear();
    mMountPoint.clear();
    mMountRoot = request.mountRoot;
    mUrl = request.url;
    mInfoCommand = request.infoCommand;
    mDesktopFolder = request.desktopFolder;
    // Taken before the process starts; a fast mounter's folder would otherwise be counted as an
    // old one and never be found.
    mBefore = volumeNames();
    auto *process = new QProcess(this);
    mProcess = process;
    process->setProcessChannelMode(QProcess::MergedChannels);
    connect(process, &QProcess::finished, this, &ShareMounter::commandFinished);
    connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // A crash needs no case here: finished() follows it, and commandFinished() refuses the
        // abnormal exit.
        if (error == QProcess::FailedToStart)
            finish(false, QStringLiteral("the mount command could not be started"));
    });
    // The password is written once the process runs. The newline ends the line a prompt reads, and
    // closing the channel keeps a command that asks again from waiting for more.
    connect(process, &QProcess::started, this, [process, password = request.password] {
        process->write(password.toUtf8() + '\n');
        process->closeWriteChannel();
    });
    mDeadline.start(request.timeLimitMs);
    // A command of {"gio", "mount"} runs gio with the arguments "mount" and the URL.
    process->start(request.command.first(), request.command.mid(1) << request.url);
    return true;
}

void ShareMounter::commandFinished(int exitCode, QProcess::ExitStatus status)
{
    if (!mRunning)
        return;
    if (status != QProcess::NormalExit || exitCode != 0) {
        finish(false, QStringLiteral("the mount command failed (exit %1)").arg(exitCode));
        return;
    }
    if (mInfoCommand.isEmpty() || mInfoCommand.first().isEmpty()) {
        // The timer starts before the first look, because a hit ends in finish(), which stops it;
        // the other way round it would keep ticking after the end.
        mPoll.start();
        lookForNewVolume();
        return;
    }
    askWhereItCameUp();
}

void ShareMounter::askWhereItCameUp()
{
    if (QProcess *old = mProcess.data()) {
        old->disconnect(this);
        // This runs inside the old process's own finished signal, so the object may only be
        // deleted later.
        old->deleteLater();
    }
    auto *process = new QProcess(this);
    mProcess = process;
    // Keeps messages on standard error out of the text that is searched for the path.
    process->setProcessChannelMode(QProcess::SeparateChannels);
    const auto pollInstead = [this] {
        // Leaves a mount that has ended, or is already being polled for, alone.
        if (!mRunning || mPoll.isActive())
            return;
        mPoll.start();
        lookForNewVolume();
    };
    connect(process, &QProcess::finished, this, [this, process, pollInstead](int exitCode, QProcess::ExitStatus status) {
        const QString reported =
            status == QProcess::NormalExit && exitCode == 0 ? reportedMountPoint(process->readAllStandardOutput(), mMountRoot, mDesktopFolder)
                                                                  : QString();
        if (!reported.isEmpty())
            mountedAt(reported);
        else
            pollInstead();
    });
    connect(process, &QProcess::errorOccurred, this, [pollInstead](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            pollInstead();
    });
    process->start(mInfoCommand.first(), mInfoCommand.mid(1) << mUrl);
    process->closeWriteChannel();
}

namespace {

// The folder's real path when it is a folder; empty otherwise.
QString realFolder(const QString &folder)
{
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
        return QString();
    const QFileInfo info(folder);
    return info.isDir() ? info.canonicalFilePath() : QString();
}

// Whether the real path lies strictly below one of the real folders.
bool isBelowOneOf(const QString &real, const QStringList &folders)
{
    for (const QString &folder : folders) {
        if (folder.isEmpty())
            continue;
        // The closing slash keeps "/media/anna" from counting as below "/media/ann". The length
        // test keeps a folder from being below itself, as with "/" and "/".
        const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
        if (real.size() > prefix.size() && real.startsWith(prefix))
            return true;
    }
    return false;
}

} // namespace

QString ShareMounter::reportedMountPoint(const QByteArray &infoOutput, const QString &mountRoot,
                                         const QString &desktopFolder)
{
    static const QByteArray kLocalPath("local path:");
    QStringList folders{realFolder(mountRoot)};
    // Only the user's own: a folder of someone else's could show anything.
    const QString desktop = realFolder(desktopFolder);
    if (!desktop.isEmpty() && QFileInfo(desktop).ownerId() == ::getuid())
        folders << desktop;
    for (const QByteArray &line : infoOutput.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.startsWith(kLocalPath))
            continue;
        const QString path = QDir::cleanPath(QString::fromUtf8(trimmed.mid(kLocalPath.size()).trimmed()));
        const QFileInfo info(path);
        // isSymLink() looks at the last name only; links higher up are resolved by
        // canonicalFilePath() below. A line that fails is skipped, and the first one that passes
        // wins.
        if (!QDir::isAbsolutePath(path) || info.isSymLink() || !info.isDir())
            continue;
        if (isBelowOneOf(info.canonicalFilePath(), folders))
            return path;
    }
    return QString();
}

QString ShareMounter::desktopMountFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QString base = runtime.startsWith('/') ? QString::fromLocal8Bit(runtime)
                                                 : QStringLiteral("/run/user/%1").arg(::getuid());
    return QDir::cleanPath(base + QStringLiteral("/gvfs"));
}

QString ShareMounter::shareName(const QString &mountPoint)
{
    const QString folder = QFileInfo(QDir::cleanPath(mountPoint)).fileName();
    // The desktop's mounter names its folder by its fields: "smb-share:server=...,share=<name>,user=...".
    const qsizetype colon = folder.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        // "smb-share:server=nas,share=My%20Files" splits into "server=nas" and "share=My%20Files";
        // the six characters of "share=" are cut off and the rest decodes to "My Files". Without
        // such a field the whole folder name is used.
        for (const QString &field : folder.mid(colon + 1).split(QLatin1Char(','))) {
            if (field.startsWith(QLatin1String("share=")))
                return QUrl::fromPercentEncoding(field.mid(6).toUtf8());
        }
    }
    return folder;
}

void ShareMounter::lookForNewVolume()
{
    const QSet<QString> fresh = volumeNames() - mBefore;
    if (fresh.isEmpty())
        return;
    QStringList names(fresh.cbegin(), fresh.cend());
    // A set has no fixed order; sorting makes the choice repeatable when several folders appear at
    // once: of "b" and "a", "a" is taken.
    names.sort();
    mountedAt(QDir(mMountRoot).filePath(names.first()));
}

void ShareMounter::mountedAt(const QString &mountPoint)
{
    // Both results are set before finish(), so a slot on finished() can already read them.
    mMountPoint = mountPoint;
    mMountedName = shareName(mountPoint);
    finish(true, QString());
}

void ShareMounter::finish(bool mounted, const QString &reason)
{
    if (!mRunning)
        return;
    mRunning = false;
    mDeadline.stop();
    mPoll.stop();
    if (QProcess *process = mProcess.data()) {
        // Disconnected before the kill, so the forced end is not reported as a failed command.
        // deleteLater() is used because the caller may be one of this process's own signals.
        process->disconnect(this);
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(1000);
        }
        process->deleteLater();
    }
    mProcess = nullptr;
    // Emitted last, with mRunning and mProcess already cleared, so a slot may call start() again
    // at once.
    emit finished(mounted, reason);
}

} // namespace platform
