/*
 * Ties the keys trf_type and trf_rate to the two fields that KeyedRecord fills from a line.
 */
#include "storage/utility/FileTransferRateData.h"

const QList<FileTransferRateData::RecordField> &FileTransferRateData::recordFields()
{
    static const QList<RecordField> fields = {
        {u"trf_type", &FileTransferRateData::m_FileTransferType},
        {u"trf_rate", &FileTransferRateData::m_FileTransferRate},
    };
    return fields;
}
