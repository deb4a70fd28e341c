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
// mount root, within the time limit. A reported folder counts only below the
// mount root or the user's own desktop-mounter folder, and never as a link:
// the mounter's answer must not make the user's documents or a system folder
// the destination. The password is never an argument and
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
        QStringList infoCommand = {};
        // Where the desktop's mounter puts its shares (desktopMountFolder()).
        QString desktopFolder = desktopMountFolder();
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
    // The folder of an info command's "local path: " line: a real folder (no
    // link) below the mount root or below the desktop folder, when that is
    // the user's own; empty otherwise.
    static QString reportedMountPoint(const QByteArray &infoOutput, const QString &mountRoot,
                                      const QString &desktopFolder);
    // The user's own desktop-mounter folder: "gvfs" in the runtime folder.
    static QString desktopMountFolder();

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
    QString mDesktopFolder;
    QString mMountPoint;
    QString mMountedName;
    bool mRunning = false;
};

} // namespace platform
