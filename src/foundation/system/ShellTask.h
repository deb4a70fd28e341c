#pragma once

#include <QProcess>
#include <QString>

#include <memory>

// Fixed shell command lines run through "/bin/sh -c". Never pass a command
// built from data: file names, user names and server texts go to QProcess
// as arguments instead.
class ShellTask {
public:
    ShellTask() = delete;

    // Not started; standard input is the null device.
    static std::unique_ptr<QProcess> taskForShellCommand(const QString &command);
    // Standard output and error joined, read to the end, as UTF-8.
    static QString executeShellCommandSynchronously(const QString &command);
    // Started and left to run; its output is not read.
    static void executeShellCommandAsynchronously(const QString &command);
};
