/*
 * Maps the four keys of a put back result to their members, in one table shared by all records.
 */
#include "storage/utility/PutBackData.h"

const QList<PutBackData::RecordField> &PutBackData::recordFields()
{
    static const QList<RecordField> fields = {
        {u"op", &PutBackData::m_op},
        {u"fname", &PutBackData::m_fname},
        {u"tot_items_moved", &PutBackData::m_totItemsMoved},
        {u"op_end", &PutBackData::m_opEnd},
    };
    return fields;
}
