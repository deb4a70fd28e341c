/*
 * Holds one rate line as two strings, filled by KeyedRecord through the private key table. Both
 * are null after ClearData until the line supplies their keys.
 */
#pragma once

#include "storage/utility/KeyedRecord.h"

// One transfer-rate line of the bandwidth test.
class FileTransferRateData : public KeyedRecord<FileTransferRateData> {
public:
    QString FileTransferType() const { return m_FileTransferType; }
    void setFileTransferType(const QString &value) { m_FileTransferType = value; }
    QString FileTransferRate() const { return m_FileTransferRate; }
    void setFileTransferRate(const QString &value) { m_FileTransferRate = value; }

private:
    // Gives the base class access to recordFields().
    friend class KeyedRecord<FileTransferRateData>;
    static const QList<RecordField> &recordFields();

    QString m_FileTransferType;
    QString m_FileTransferRate;
};
