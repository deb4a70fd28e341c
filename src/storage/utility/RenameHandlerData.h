/*
 * Holds one rename result as four texts, kept as they were set, with no check or conversion. A
 * private table pairs each text with its key for the KeyedRecord base.
 */
#pragma once

#include "storage/utility/KeyedRecord.h"

// One result line of a rename.
class RenameHandlerData : public KeyedRecord<RenameHandlerData> {
public:
    QString operationStatus() const { return m_operationStatus; }
    void setOperationStatus(const QString &value) { m_operationStatus = value; }
    QString oldName() const { return m_oldName; }
    void setOldName(const QString &value) { m_oldName = value; }
    QString newName() const { return m_newName; }
    void setNewName(const QString &value) { m_newName = value; }
    QString errDesc() const { return m_errDesc; }
    void setErrorDesc(const QString &value) { m_errDesc = value; }

private:
    // recordFields is private, so the base class can call it only as a friend.
    friend class KeyedRecord<RenameHandlerData>;
    static const QList<RecordField> &recordFields();

    QString m_operationStatus;
    QString m_oldName;
    QString m_newName;
    QString m_errDesc;
};
