/*
 * Ties the five keys of a properties record to the members that hold their values, in one table
 * built on first use and shared by all instances.
 */
#include "storage/utility/PropertiesDataHandler.h"

const QList<PropertiesDataHandler::RecordField> &PropertiesDataHandler::recordFields()
{
    static const QList<RecordField> fields = {
        {u"create_time", &PropertiesDataHandler::m_createTime},
        {u"mod_time", &PropertiesDataHandler::m_modificationTime},
        {u"access_time", &PropertiesDataHandler::m_accessTime},
        {u"size", &PropertiesDataHandler::m_fileSize},
        {u"files_count", &PropertiesDataHandler::m_filesCount},
    };
    return fields;
}
