#pragma once

#include "platform/ArchivedObject.h"

#include <QList>
#include <QString>
#include <QVariant>

// One row of the flat file lists (backup sets, search and trash results,
// versions). Data only. Remote lists keep the size text in fileSize and the
// version in fileVersion, with isAFile YES for a file; backup-set lists keep
// the size text in fileVersion and set isAFile for a folder. The "ForSearch"
// comparators read fileSize, the other size comparators fileVersion.
//
// Every comparator is a strict weak order, so that any sort is well defined:
// rows of different kinds never compare equal but keep the kind order of the
// name comparators (the row whose isAFile is YES first, in both directions);
// within a kind the column decides. Rows the column cannot tell apart compare
// same, so use sortNodes (a stable sort) to keep their order.
class FileSystemNode {
public:
    enum ComparisonResult { OrderedAscending = -1, OrderedSame = 0, OrderedDescending = 1 };
    using Comparator = ComparisonResult (FileSystemNode::*)(const FileSystemNode &) const;

    static const QString kClassName;
    static constexpr const char *kDateFormat = "MM/dd/yyyy HH:mm:ss";

    FileSystemNode() = default;
    FileSystemNode(const QString &filePath, const QString &fileSize, const QVariant &modificationDate,
                   bool fileType, const QString &version, bool canBackup = true);

    ComparisonResult compareParentFolderPath(const FileSystemNode &other) const;
    ComparisonResult compare(const FileSystemNode &other) const;
    ComparisonResult compareSizeDescending(const FileSystemNode &other) const;
    ComparisonResult compareSizeAscending(const FileSystemNode &other) const;
    ComparisonResult compareSizeForSearchAscending(const FileSystemNode &other) const;
    ComparisonResult compareSizeForSearchDescending(const FileSystemNode &other) const;
    ComparisonResult compareVersionForSearchAscending(const FileSystemNode &other) const;
    ComparisonResult compareVersionForSearchDescending(const FileSystemNode &other) const;
    ComparisonResult compareDateAscending(const FileSystemNode &other) const;
    ComparisonResult compareDateDescending(const FileSystemNode &other) const;
    ComparisonResult compareNameAscending(const FileSystemNode &other) const;
    ComparisonResult compareNameDescending(const FileSystemNode &other) const;

    // Bytes of a display size text ("1.5 KB", "3 GB", "12"): 0 for a text
    // that does not start with a positive number ("--", "File/Folder is
    // missing"). Decimal numbers count ("0.5 KB" is 512).
    static quint64 getFileSize(const QString &sizeText);

    // Stable sort by one comparator: rows that compare same keep their order.
    static void sortNodes(QList<FileSystemNode> &nodes, Comparator comparator);

    // The archived form: nine fields; mSize, encFileName, folderID and
    // mpcName are neither archived nor copied.
    platform::ArchivedObject encodeWithCoder() const;
    static FileSystemNode initWithCoder(const platform::ArchivedObject &archived);
    FileSystemNode copyWithZone() const;

    QString fullPath() const { return mFullPath; }
    void setFullPath(const QString &value) { mFullPath = value; }
    QString relativePath() const { return mRelativePath; }
    void setRelativePath(const QString &value) { mRelativePath = value; }
    QString fileSize() const { return mFileSize; }
    void setFileSize(const QString &value) { mFileSize = value; }
    QVariant modificationDate() const { return mModificationDate; }
    void setModificationDate(const QVariant &value) { mModificationDate = value; }
    QString fileVersion() const { return mFileVersion; }
    void setFileVersion(const QString &value) { mFileVersion = value; }
    bool isAFile() const { return mIsAFile; }
    void setIsAFile(bool value) { mIsAFile = value; }
    qint64 checkBoxState() const { return mCheckBoxState; }
    void setCheckBoxState(qint64 value) { mCheckBoxState = value; }
    QVariant sizeInBytes() const { return mSizeInBytes; }
    void setSizeInBytes(const QVariant &value) { mSizeInBytes = value; }
    qint64 mSize() const { return mMSize; }
    void setMSize(qint64 value) { mMSize = value; }
    QString encFileName() const { return mEncFileName; }
    void setEncFileName(const QString &value) { mEncFileName = value; }
    QString folderID() const { return mFolderID; }
    void setFolderID(const QString &value) { mFolderID = value; }
    QString mpcName() const { return mMpcName; }
    void setMpcName(const QString &value) { mMpcName = value; }
    bool canBackup() const { return mCanBackup; }
    void setCanBackup(bool value) { mCanBackup = value; }

private:
    ComparisonResult kindOrder(const FileSystemNode &other) const;
    ComparisonResult sizeOrder(const FileSystemNode &other, bool search, bool descending) const;
    ComparisonResult dateOrder(const FileSystemNode &other, bool descending) const;
    ComparisonResult versionOrder(const FileSystemNode &other, bool descending) const;
    ComparisonResult nameOrder(const FileSystemNode &other, bool descending) const;

    QString mFullPath;
    QString mRelativePath;
    QString mFileSize;
    QVariant mModificationDate;
    QString mFileVersion;
    bool mIsAFile = false;
    qint64 mCheckBoxState = 0;
    QVariant mSizeInBytes;
    qint64 mMSize = 0;
    QString mEncFileName;
    QString mFolderID;
    QString mMpcName;
    bool mCanBackup = true;
};
