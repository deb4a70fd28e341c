/*
 * Ties the keys of a rename result to the members that hold their values, in a table built on
 * first use.
 */
#include "storage/utility/RenameHandlerData.h"

const QList<RenameHandlerData::RecordField> &RenameHandlerData::recordFields()
{
    static const QList<RecordField> fields = {
        {u"op_status", &RenameHandlerData::m_operationStatus},
        {u"oldname", &RenameHandlerData::m_oldName},
        {u"newname", &RenameHandlerData::m_newName},
        {u"desc", &RenameHandlerData::m_errDesc},
    };
    return fields;
}
