/*
 * Holds one listing row as texts, together with a message status and an error description. The
 * row's fields are tied to keys through recordFields, while the two status texts are reached only
 * through their own accessors, which take a mutex.
 */
#pragma once

#include "storage/utility/KeyedRecord.h"

#include <QMutex>
#include <QString>

// One row of a REST listing. The status and error texts may be read and set
// from several threads.
class RestFileListHandler : public KeyedRecord<RestFileListHandler> {
public:
    // The row accessors take no lock, so a row that is still being filled must not be read from
    // another thread.
    QString fileName() const { return mFileName; }
    void setFileName(const QString &value) { mFileName = value; }
    QString fileType() const { return mFileType; }
    void setFileType(const QString &value) { mFileType = value; }
    QString fileSize() const { return mFileSize; }
    void setFileSize(const QString &value) { mFileSize = value; }
    QString fileVersion() const { return mFileVersion; }
    void setFileVersion(const QString &value) { mFileVersion = value; }
    QString modificationTime() const { return mModificationTime; }
    void setModificationTime(const QString &value) { mModificationTime = value; }
    QString thumbnail() const { return mThumbnail; }
    void setThumbnail(const QString &value) { mThumbnail = value; }
    QString inTrash() const { return mInTrash; }
    void setInTrash(const QString &value) { mInTrash = value; }

    QString messageStatus() const;
    void setMessageStatus(const QString &value);
    QString errorDescription() const;
    void setErrorDescription(const QString &value);

private:
    friend class KeyedRecord<RestFileListHandler>;
    static const QList<RecordField> &recordFields();

    QString mFileName;
    QString mFileType;
    QString mFileSize;
    QString mFileVersion;
    QString mModificationTime;
    QString mThumbnail;
    QString mInTrash;
    // Mutable so that the const getters can lock it. A QMutex cannot be copied, so a row cannot be
    // copied either.
    mutable QMutex mStatusLock;
    QString mMessageStatus;
    QString mErrorDescription;
};
