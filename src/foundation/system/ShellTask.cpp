/*
 * Runs command lines through the system shell, either waiting for the output or leaving the
 * process to itself. Both ways start from the same prepared task.
 */
#include "foundation/system/ShellTask.h"

std::unique_ptr<QProcess> ShellTask::taskForShellCommand(const QString &command)
{
    auto task = std::make_unique<QProcess>();
    task->setProgram(QStringLiteral("/bin/sh"));
    task->setArguments({QStringLiteral("-c"), command});
    // A command that reads its input gets end of file at once instead of waiting.
    task->setStandardInputFile(QProcess::nullDevice());
    return task;
}

QString ShellTask::executeShellCommandSynchronously(const QString &command)
{
    const std::unique_ptr<QProcess> task = taskForShellCommand(command);
    task->setProcessChannelMode(QProcess::MergedChannels);
    task->start();
    if (!task->waitForStarted())
        return QStringLiteral("");
    // No time limit: the calling thread is blocked until the command ends.
    task->waitForFinished(-1);
    const QString output = QString::fromUtf8(task->readAll());
    return output.isNull() ? QStringLiteral("") : output;
}

void ShellTask::executeShellCommandAsynchronously(const QString &command)
{
    const std::unique_ptr<QProcess> task = taskForShellCommand(command);
    task->setStandardOutputFile(QProcess::nullDevice());
    task->setStandardErrorFile(QProcess::nullDevice());
    // The detached process outlives the QProcess object, which is destroyed on return.
    task->startDetached();
}
