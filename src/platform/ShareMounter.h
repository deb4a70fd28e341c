#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace platform {

// Mounts a network share with a configured command (program and its first
// arguments), the share's URL as the last argument and the password on
// standard input, without a shell. It ends once, through finished: mounted
// only when the command exits with 0 and a new folder then appears under
// the mount root within the time limit. The password is never an argument
// and never part of a reason.
class ShareMounter : public QObject {
    Q_OBJECT
public:
    struct Request {
        QStringList command;
        QString url;
        QString password;
        QString mountRoot;
        int timeLimitMs = 60000;
    };

    explicit ShareMounter(QObject *parent = nullptr);
    ~ShareMounter() override;

    // False when a mount is already running or the command is empty.
    bool start(const Request &request);
    bool isRunning() const { return mRunning; }
    // The new volume's folder name after a mount.
    QString mountedName() const { return mMountedName; }

signals:
    void finished(bool mounted, const QString &reason);

private:
    QSet<QString> volumeNames() const;
    void commandFinished(int exitCode, QProcess::ExitStatus status);
    void lookForNewVolume();
    void finish(bool mounted, const QString &reason);

    QPointer<QProcess> mProcess;
    QTimer mDeadline;
    QTimer mPoll;
    QSet<QString> mBefore;
    QString mMountRoot;
    QString mMountedName;
    bool mRunning = false;
};

} // namespace platform
