#pragma once

#include <QMutex>
#include <QSet>
#include <QStringList>
#include <QVariantMap>

// Collects the video files of a legacy backup for the video script; the
// sending step has nothing to do.
class VideoCGICallController {
public:
    VideoCGICallController();

    void setUserDetails(const QVariantMap &details);
    QVariantMap userDetails() const;
    void addFiles(const QString &path);
    QStringList fileList() const;
    bool isSupportedVideoFile(const QString &path) const;
    void makeVideoCGICall() {}

private:
    QVariantMap mUserDetails;
    QStringList mFileList;
    const QSet<QString> mSupportVideoFormats;
    mutable QMutex mLock;
};
