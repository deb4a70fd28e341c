/*
 * Holds a folder size and a file count as unconverted text. KeyedRecord fills them by key, and
 * ClearData resets both to null before the next line.
 */
#pragma once

#include "storage/utility/KeyedRecord.h"

// The result of a folder-size query.
class FolderSizeData : public KeyedRecord<FolderSizeData> {
public:
    QString folderSize() const { return m_folderSize; }
    void setFolderSize(const QString &value) { m_folderSize = value; }
    QString totalFilesCount() const { return m_totalFilesCount; }
    void setTotalFilesCount(const QString &value) { m_totalFilesCount = value; }

private:
    friend class KeyedRecord<FolderSizeData>;
    static const QList<RecordField> &recordFields();

    QString m_folderSize;
    QString m_totalFilesCount;
};
