/*
 * Maps the keys of a transfer line to the record's fields and formats four of those fields as
 * readable text.
 */
#include "storage/utility/FileTransferData.h"

// KeyedRecord identifies a field by its position in this list, and a key that is not listed here
// is ignored.
const QList<FileTransferData::RecordField> &FileTransferData::recordFields()
{
    static const QList<RecordField> fields = {
        {u"offset", &FileTransferData::m_offset},
        {u"size", &FileTransferData::m_size},
        {u"tottrf_sz", &FileTransferData::m_tottrf_sz},
        {u"tot_sz", &FileTransferData::m_tot_sz},
        {u"cum_size", &FileTransferData::m_cum_size},
        {u"per", &FileTransferData::m_per},
        {u"rate_trf", &FileTransferData::m_rate_trf},
        {u"remain_time", &FileTransferData::m_remain_time},
        {u"trf_type", &FileTransferData::m_trf_type},
        {u"fname", &FileTransferData::m_fname},
        {u"file_ver", &FileTransferData::m_file_ver},
        {u"mpc", &FileTransferData::m_mpc},
        {u"enc_name", &FileTransferData::m_enc_name},
        {u"folder_id", &FileTransferData::m_folder_id},
        {u"mod_time", &FileTransferData::m_mod_time},
    };
    return fields;
}

QString FileTransferData::description() const
{
    // The arg call with several arguments replaces the markers in one pass, so a "%1" inside a
    // value is not taken for a marker.
    return QStringLiteral("mModTime %1 \nmEncFile %2 \nmMPCName %3 \nmFolderID %4")
        .arg(m_mod_time, m_enc_name, m_mpc, m_folder_id);
}
