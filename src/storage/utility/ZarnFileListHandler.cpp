/*
 * Builds the table that pairs each key with the member it fills, once on first use, and shares it
 * by reference, as pointers to members hold for every row object.
 */
#include "storage/utility/ZarnFileListHandler.h"

const QList<ZarnFileListHandler::RecordField> &ZarnFileListHandler::recordFields()
{
    static const QList<RecordField> fields = {
        {u"restype", &ZarnFileListHandler::m_restype},
        {u"size", &ZarnFileListHandler::m_size},
        {u"file_ver", &ZarnFileListHandler::m_file_ver},
        {u"thumb", &ZarnFileListHandler::m_thumb},
        {u"fname", &ZarnFileListHandler::m_fname},
        {u"mod_time", &ZarnFileListHandler::m_mod_time},
        {u"in_trash", &ZarnFileListHandler::m_in_trash},
        {u"ref_id", &ZarnFileListHandler::m_ref_id},
    };
    return fields;
}
