#pragma once

#include <QMutex>
#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <atomic>

class Backup;

// The upload chain of the session logs, one for the process. Staging runs on
// the main thread: the day's session XML file in the staging folder gets the
// compact record, and a temporary upload folder of the upload's own gets a
// wrapped copy, the operation's session text file and the list to send.
// Uploads then run on one worker thread, one at a time in the order staged,
// each with the account values and the folder it was staged with; each
// removes only its own folder, and a failed one puts the session text files
// back where they were, so that the next upload from that folder takes them
// beside its own. The backup summary goes to the service on a worker too.
class SessionUpload : public QObject {
    Q_OBJECT
public:
    static SessionUpload *shared();
    ~SessionUpload() override;

    // One upload as staged.
    struct Job {
        QString listFile;
        QString serverPath;
        QString tempFolder;
        // The session text files sent: where each was, and where staging
        // put it.
        struct SessionText {
            QString from;
            QString at;
        };
        QList<SessionText> sessionTexts;
        QString executable;
        QString userName;
        QString password;
        QString serverIP;
        QString port;
        bool isZarnUser = true;
        bool isDefaultKey = true;
        QString privateKey;
    };

    // The name of the day's session XML file in the staging folder; the
    // files of earlier days go, but for the upload's own two and the
    // continuous-protection log of today.
    static QString SessionFile(const QString &stagingFolder);
    // Adds the compact record (when given) to the day's file and starts its
    // upload, with the server folder's last component as the device folder.
    void AppendMessageSessionUpload(const QString &record, const QString &stagingFolder, const QString &serverFolder);
    // The upload worker's body: 0 when the upload worked, else -1.
    int backupSessionFile(const Job &job);

    // Sends the backup summary to the service on a worker; the password goes
    // in clear as the service needs it, percent-escaped like every value.
    void sendDashboardInfoforUser(const QString &user, const QString &password, qint64 deviceType,
                                  const QString &backupStatus, const QString &backupType, const QString &backupQuota,
                                  const QString &backupDate, const QString &deviceName, qint64 fileCount,
                                  qint64 successCount, qint64 failureCount, qint64 existingCount);

    // Stops the utility of the upload under way, if any.
    void stopCurrentUpload();
    // Waits until every staged upload and summary has ended; false when the
    // time ran out.
    bool waitForDone(int milliseconds);

signals:
    // On the main thread, once per staged upload.
    void uploadEnded(int result, const QString &tempFolder);
    // On the main thread, once per summary: sent is false when the proxy
    // check refused it.
    void summaryEnded(bool sent);

private:
    SessionUpload();
    // Runs when the application object goes.
    static void closeDown();
    QString makeTempFolder(const QString &stagingFolder) const;

    QThreadPool mUploads;
    QThreadPool mSummaries;
    QMutex mLock;
    Backup *mCurrent = nullptr;
    std::atomic<bool> mClosing{false};
    // A summary request ends within its own time limit; the application
    // does not wait that long at exit.
    static constexpr int kSummaryWaitMs = 5000;
};
