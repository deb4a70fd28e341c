#pragma once

#include "storage/utility/DataHandler.h"

#include <QVariantMap>

#include <optional>

// Keeps every key of a line. Until the first ClearData there is no
// dictionary and values are dropped.
class RIDUZAParserDictionaryData : public DataHandler {
public:
    void DataForKey(const QString &value, QStringView key) override;
    void ClearData() override;

    // An empty map while there is no dictionary yet.
    QVariantMap dataDictionary() const { return mDataDictionary.value_or(QVariantMap()); }
    bool hasDictionary() const { return mDataDictionary.has_value(); }

private:
    std::optional<QVariantMap> mDataDictionary;
};
