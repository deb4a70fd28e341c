#pragma once

#include <QString>
#include <QStringView>

// A record that the utility output parser fills, one line at a time. The
// parser clears it before every line, then hands it each key and value it
// finds; a record keeps the keys it knows and ignores the others.
class DataHandler {
public:
    virtual ~DataHandler() = default;

    // A null value stands for a field the line did not carry.
    virtual void DataForKey(const QString &value, QStringView key) = 0;
    // A value of an element line as the line holds it, entities still
    // encoded; it is only valid during the call. By default it is decoded
    // and handed to DataForKey; a record that drops keys overrides this so
    // that no string is made for a value it does not keep.
    virtual void DataForEncodedKey(QStringView encodedValue, QStringView key);
    virtual void ClearData() = 0;
};
