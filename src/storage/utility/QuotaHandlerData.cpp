/*
 * Maps five keys onto three members: "quota_used" and "usedquota" share one, "files_count" and
 * "filecount" another, so readers need not know which spelling came.
 */
#include "storage/utility/QuotaHandlerData.h"

const QList<QuotaHandlerData::RecordField> &QuotaHandlerData::recordFields()
{
    static const QList<RecordField> fields = {
        {u"quota_used", &QuotaHandlerData::m_usedQuota},
        {u"usedquota", &QuotaHandlerData::m_usedQuota},
        {u"files_count", &QuotaHandlerData::m_totalFilesCount},
        {u"filecount", &QuotaHandlerData::m_totalFilesCount},
        {u"totalquota", &QuotaHandlerData::m_totalQuota},
    };
    return fields;
}
