/*
 * Holds one delete result as strings, filled through the key table that KeyedRecord looks up.
 * ClearData leaves the fields null, so a key the line lacks reads as a null string.
 */
#pragma once

#include "storage/utility/KeyedRecord.h"

// One result line of a delete.
class DeleteHandlerData : public KeyedRecord<DeleteHandlerData> {
public:
    QString operationStatus() const { return m_operationStatus; }
    void setOperationStatus(const QString &value) { m_operationStatus = value; }
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &value) { m_fileName = value; }
    QString totalItemsDeleted() const { return m_totalItemsDeleted; }
    void setTotalItemsDeleted(const QString &value) { m_totalItemsDeleted = value; }

private:
    // Lets the base class call the private recordFields().
    friend class KeyedRecord<DeleteHandlerData>;
    static const QList<RecordField> &recordFields();

    QString m_operationStatus;
    QString m_fileName;
    QString m_totalItemsDeleted;
};
