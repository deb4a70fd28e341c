/*
 * Ties the column names of a search row to the members that hold their values, in one shared
 * table.
 */
#include "storage/utility/SearchData.h"

const QList<SearchData::RecordField> &SearchData::recordFields()
{
    // The spellings fnameold and fnameOld both lead to m_fnameold, so either one fills
    // FilePathOld.
    static const QList<RecordField> fields = {
        {u"mod_time", &SearchData::m_mod_time},
        {u"size", &SearchData::m_size},
        {u"file_ver", &SearchData::m_file_ver},
        {u"in_trash", &SearchData::m_in_trash},
        {u"fname", &SearchData::m_fname},
        {u"perm", &SearchData::m_perm},
        {u"restype", &SearchData::m_restype},
        {u"index", &SearchData::m_index},
        {u"fnameold", &SearchData::m_fnameold},
        {u"fnameOld", &SearchData::m_fnameold},
        {u"files_found", &SearchData::m_files_found},
    };
    return fields;
}
