/*
 * Names the two keys whose values KeyedRecord stores in the folder-size record.
 */
#include "storage/utility/FolderSizeData.h"

const QList<FolderSizeData::RecordField> &FolderSizeData::recordFields()
{
    static const QList<RecordField> fields = {
        {u"folder_size", &FolderSizeData::m_folderSize},
        {u"files_count", &FolderSizeData::m_totalFilesCount},
    };
    return fields;
}
