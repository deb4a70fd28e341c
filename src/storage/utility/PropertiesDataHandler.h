/*
 * Holds the times, size and file count of an item as text, without parsing or checking them. The
 * base class works on the members through the key table of recordFields, while other code uses the
 * getters and setters.
 */
#pragma once

#include "storage/utility/KeyedRecord.h"

// The properties of one remote item.
class PropertiesDataHandler : public KeyedRecord<PropertiesDataHandler> {
public:
    QString createTime() const { return m_createTime; }
    void setCreateTime(const QString &value) { m_createTime = value; }
    QString modificationTime() const { return m_modificationTime; }
    void setModificationTime(const QString &value) { m_modificationTime = value; }
    QString accessTime() const { return m_accessTime; }
    void setAccessTime(const QString &value) { m_accessTime = value; }
    QString fileSize() const { return m_fileSize; }
    void setFileSize(const QString &value) { m_fileSize = value; }
    QString filesCount() const { return m_filesCount; }
    void setFilesCount(const QString &value) { m_filesCount = value; }

private:
    // The key table is private, so the base class template needs friendship to reach it.
    friend class KeyedRecord<PropertiesDataHandler>;
    static const QList<RecordField> &recordFields();

    QString m_createTime;
    QString m_modificationTime;
    QString m_accessTime;
    QString m_fileSize;
    QString m_filesCount;
};
