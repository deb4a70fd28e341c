#include "platform/ShareMounter.h"

#include <QDir>

namespace platform {

ShareMounter::ShareMounter(QObject *parent)
    : QObject(parent)
{
    mDeadline.setSingleShot(true);
    connect(&mDeadline, &QTimer::timeout, this, [this] {
        finish(false, mPoll.isActive() ? QStringLiteral("no new volume appeared under the mount root in time")
                                       : QStringLiteral("the mount command did not end in time"));
    });
    mPoll.setInterval(100);
    connect(&mPoll, &QTimer::timeout, this, &ShareMounter::lookForNewVolume);
}

ShareMounter::~ShareMounter()
{
    if (mProcess) {
        mProcess->disconnect(this);
        mProcess->kill();
        mProcess->waitForFinished(1000);
        delete mProcess.data();
    }
}

QSet<QString> ShareMounter::volumeNames() const
{
    const QStringList names = QDir(mMountRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return QSet<QString>(names.cbegin(), names.cend());
}

bool ShareMounter::start(const Request &request)
{
    if (mRunning || request.command.isEmpty() || request.command.first().isEmpty())
        return false;
    mRunning = true;
    mMountedName.clear();
    mMountRoot = request.mountRoot;
    mBefore = volumeNames();
    auto *process = new QProcess(this);
    mProcess = process;
    process->setProcessChannelMode(QProcess::MergedChannels);
    connect(process, &QProcess::finished, this, &ShareMounter::commandFinished);
    connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish(false, QStringLiteral("the mount command could not be started"));
    });
    connect(process, &QProcess::started, this, [process, password = request.password] {
        process->write(password.toUtf8() + '\n');
        process->closeWriteChannel();
    });
    mDeadline.start(request.timeLimitMs);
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
    mPoll.start();
    lookForNewVolume();
}

void ShareMounter::lookForNewVolume()
{
    const QSet<QString> fresh = volumeNames() - mBefore;
    if (fresh.isEmpty())
        return;
    QStringList names(fresh.cbegin(), fresh.cend());
    names.sort();
    mMountedName = names.first();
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
        process->disconnect(this);
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(1000);
        }
        process->deleteLater();
    }
    mProcess = nullptr;
    emit finished(mounted, reason);
}

} // namespace platform
