/*
 * Ties the keys of a listing row to its members and guards the two status texts, which have no
 * key, with one mutex.
 */
#include "storage/utility/RestFileListHandler.h"

const QList<RestFileListHandler::RecordField> &RestFileListHandler::recordFields()
{
    static const QList<RecordField> fields = {
        {u"resname", &RestFileListHandler::mFileName},      {u"restype", &RestFileListHandler::mFileType},
        {u"size", &RestFileListHandler::mFileSize},         {u"ver", &RestFileListHandler::mFileVersion},
        {u"lmd", &RestFileListHandler::mModificationTime},  {u"thumb", &RestFileListHandler::mThumbnail},
        {u"in_trash", &RestFileListHandler::mInTrash},
    };
    return fields;
}

QString RestFileListHandler::messageStatus() const
{
    // The returned string is made before the lock is released, so a later setMessageStatus cannot
    // change what the caller holds.
    QMutexLocker locker(&mStatusLock);
    return mMessageStatus;
}

void RestFileListHandler::setMessageStatus(const QString &value)
{
    QMutexLocker locker(&mStatusLock);
    mMessageStatus = value;
}

QString RestFileListHandler::errorDescription() const
{
    // Each text is locked by its own call, so a reader can meet a new status beside an older error
    // description.
    QMutexLocker locker(&mStatusLock);
    return mErrorDescription;
}

void RestFileListHandler::setErrorDescription(const QString &value)
{
    QMutexLocker locker(&mStatusLock);
    mErrorDescription = value;
}
