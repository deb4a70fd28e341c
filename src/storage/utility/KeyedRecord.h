#pragma once

#include "storage/utility/DataHandler.h"

#include <QList>
#include <QString>

// A record whose text fields are filled by key: Record lists, in
// recordFields(), each key it accepts and the field that key fills (several
// keys may fill one field). Keys it does not list are ignored.
template <typename Record>
class KeyedRecord : public DataHandler {
public:
    struct RecordField {
        const char16_t *key;
        QString Record::*member;
    };

    void DataForKey(const QString &value, QStringView key) override
    {
        for (const RecordField &field : Record::recordFields()) {
            if (key == QStringView(field.key)) {
                static_cast<Record *>(this)->*field.member = value;
                return;
            }
        }
    }

    void ClearData() override
    {
        for (const RecordField &field : Record::recordFields())
            static_cast<Record *>(this)->*field.member = QString();
    }
};
