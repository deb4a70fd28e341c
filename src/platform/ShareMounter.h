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
// only when the command exits with 0 and the share then shows where the
// mounter reports it (the info command's "local path: " line, as "gio info"
// prints the desktop's own mount folder), or else as a new folder under the
// mount root, within the time limit. The password is never an argument and
// never part of a reason.
class ShareMounter : public QObject {
    Q_OBJECT
public:
    struct Request {
        QStringList command;
        QString url;
        QString password;
        QString mountRoot;
        int timeLimitMs = 60000;
        // Asked with the URL where the share came up; empty: not asked.
        QStringList infoCommand;
    };

    explicit ShareMounter(QObject *parent = nullptr);
    ~ShareMounter() override;

    // False when a mount is already running or the command is empty.
    bool start(const Request &request);
    bool isRunning() const { return mRunning; }
    // Where the share came up, and its name: the share's for a folder of the
    // desktop's mounter ("...,share=<name>,..."), else the folder's own.
    QString mountPoint() const { return mMountPoint; }
    QString mountedName() const { return mMountedName; }
    static QString shareName(const QString &mountPoint);
    // The folder of an info command's "local path: " line; empty without one.
    static QString reportedMountPoint(const QByteArray &infoOutput);

signals:
    void finished(bool mounted, const QString &reason);

private:
    QSet<QString> volumeNames() const;
    void commandFinished(int exitCode, QProcess::ExitStatus status);
    void askWhereItCameUp();
    void lookForNewVolume();
    void mountedAt(const QString &mountPoint);
    void finish(bool mounted, const QString &reason);

    QPointer<QProcess> mProcess;
    QTimer mDeadline;
    QTimer mPoll;
    QSet<QString> mBefore;
    QString mMountRoot;
    QString mUrl;
    QStringList mInfoCommand;
    QString mMountPoint;
    QString mMountedName;
    bool mRunning = false;
};

} // namespace platform
