/*
 * Holds the account and path settings of a thumbnail upload and declares the callbacks that report
 * its start and end. The owner fills in the settings and the handler first, then calls
 * backupFolder, and reads isBackupSuccess and uploadedFiles once the end is reported. Only the
 * uploaded list is under the mutex, so the settings must not change while an upload runs.
 */
#pragma once

#include "logs/ImageUploadTiming.h"

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class ThumbnailBackupManager;

class ThumbnailBackupHandler {
public:
    virtual ~ThumbnailBackupHandler() = default;
    // Both on the upload thread.
    virtual void didThumbnailBackupStarted(ThumbnailBackupManager *manager) = 0;
    // Ends a pass even when nothing was sent, while the start is reported only once a list has
    // been written. With an empty folder or target neither is called.
    virtual void didThumbnailBackupFinished(ThumbnailBackupManager *manager) = 0;
};

// Uploads the thumbnails of a folder that lie below the sync folder through
// the session uploader, retrying a failed upload. Blocks its thread.
class ThumbnailBackupManager {
public:
    static constexpr int kAttempts = 5;

    ThumbnailBackupManager() = default;

    void SetUserName(const QString &value) { mUserName = value; }
    QString UserName() const { return mUserName; }
    void SetPassword(const QString &value) { mPassword = value; }
    QString Password() const { return mPassword; }
    void SetServerIP(const QString &value) { mServerIP = value; }
    QString ServerIP() const { return mServerIP; }
    void SetZarnUser(bool value) { mIsZarnuser = value; }
    bool isZarnUser() const { return mIsZarnuser; }
    // Expected as an absolute path, since it is matched against names that start with a slash.
    // While it is empty, no file qualifies for upload.
    void setSyncFolderPath(const QString &value) { mSyncFolderPath = value; }
    QString syncFolderPath() const { return mSyncFolderPath; }
    void SetDefaultKeyFlag(bool value) { mIsDefaultKey = value; }
    bool isDefaultKey() const { return mIsDefaultKey; }
    void SetPrivateKeyPath(const QString &value) { mPrivateKeyPath = value; }
    QString privateKeyPath() const { return mPrivateKeyPath; }
    void SetPortStr(const QString &value) { mPortStr = value; }
    QString portString() const { return mPortStr; }
    void SetExecutorPath(const QString &value) { mExecutorPath = value; }
    QString exePath() const { return mExecutorPath; }
    void setBackupSuccessStatus(bool value) { mBackupStatus = value; }
    bool isBackupSuccess() const { return mBackupStatus; }
    void setBackupDelegate(ThumbnailBackupHandler *delegate) { thumbnailBackupDelegate = delegate; }
    void setTiming(ImageUploadTiming timing) { mTiming = timing; }

    static bool isDirectory(const QString &path);
    void backupFolder(const QString &folder, const QString &target);
    // Reads BACKUP_SOURCE_FILE, DESTINATION_PATH and RELATIVE_PATH from the map; a missing key
    // counts as empty.
    void backupImageList(const QVariantMap &list);
    bool cancelThumbnailBackup() { return true; }

    // The files of the last upload, as absolute paths; empty when nothing
    // was sent.
    QStringList uploadedFiles() const;

private:
    QString mUserName;
    QString mPassword;
    QString mServerIP;
    QString mSyncFolderPath;
    bool mIsZarnuser = true;
    bool mIsDefaultKey = true;
    QString mPrivateKeyPath;
    QString mPortStr;
    QString mExecutorPath;
    // Not owned; when set, it must outlive the pass that calls it.
    ThumbnailBackupHandler *thumbnailBackupDelegate = nullptr;
    // Set by the transfer or by a failed list write; a pass that finds nothing to send leaves the
    // earlier value.
    bool mBackupStatus = false;
    bool isUploadCanceled = false;

    ImageUploadTiming mTiming;
    mutable QMutex mLock;
    QStringList mUploadedFiles;
};
