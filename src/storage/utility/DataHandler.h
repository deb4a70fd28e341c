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
    virtual void ClearData() = 0;
};
