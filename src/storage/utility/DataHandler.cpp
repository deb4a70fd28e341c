/*
 * Decodes an element value into a string and forwards it to DataForKey.
 */
#include "storage/utility/DataHandler.h"

#include "storage/utility/RIDUZAParser.h"

void DataHandler::DataForEncodedKey(QStringView encodedValue, QStringView key)
{
    DataForKey(RIDUZAParser::stringByDecodingXMLEntities(encodedValue), key);
}
