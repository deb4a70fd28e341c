/*
 * Binds three output keys to the delete record's fields, in the table KeyedRecord searches to fill
 * them.
 */
#include "storage/utility/DeleteHandlerData.h"

const QList<DeleteHandlerData::RecordField> &DeleteHandlerData::recordFields()
{
    static const QList<RecordField> fields = {
        {u"op", &DeleteHandlerData::m_operationStatus},
        {u"fname", &DeleteHandlerData::m_fileName},
        {u"tot_items_deleted", &DeleteHandlerData::m_totalItemsDeleted},
    };
    return fields;
}
