/*
 * Keeps the quota figures as text, so callers convert them before calculating. Both spellings of a
 * key lead to the same member through recordFields, and the getters therefore work alike for
 * either form.
 */
#pragma once

#include "storage/utility/KeyedRecord.h"

// Quota figures; the utility spells two of the keys in two ways.
class QuotaHandlerData : public KeyedRecord<QuotaHandlerData> {
public:
    QString usedQuota() const { return m_usedQuota; }
    void setUsedQuota(const QString &value) { m_usedQuota = value; }
    QString totalFilesCount() const { return m_totalFilesCount; }
    void setTotalFilesCount(const QString &value) { m_totalFilesCount = value; }
    QString totalQuota() const { return m_totalQuota; }
    void setTotalQuota(const QString &value) { m_totalQuota = value; }

private:
    friend class KeyedRecord<QuotaHandlerData>;
    static const QList<RecordField> &recordFields();

    QString m_usedQuota;
    QString m_totalFilesCount;
    QString m_totalQuota;
};
