/*
 * Keeps the pairs of one line in a map, which ClearData replaces with an empty one.
 */
#include "storage/utility/RIDUZAParserDictionaryData.h"

void RIDUZAParserDictionaryData::DataForKey(const QString &value, QStringView key)
{
    if (!mDataDictionary)
        return;
    // A null value removes its key, while an empty but non-null one is stored.
    if (value.isNull())
        mDataDictionary->remove(key.toString());
    else
        mDataDictionary->insert(key.toString(), value);
}

void RIDUZAParserDictionaryData::ClearData()
{
    mDataDictionary = QVariantMap();
}
