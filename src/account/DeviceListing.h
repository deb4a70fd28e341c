#pragma once

#include <QString>
#include <QVariantList>
#include <QVariantMap>

// The transfer utility's device output read line by line: empty lines and
// "connection established" are skipped, every other line is one XML element
// whose attributes describe one bucket of the account.
class DeviceListing {
public:
    static DeviceListing parse(const QString &output);
    // The first element of a create or link reply; empty when the reply has
    // no element line.
    static QVariantMap firstElement(const QString &output);

    // [wrapped "device_id", "nick_name"] per listed bucket of any type, in
    // listing order: the restore view's device menu.
    QVariantList onlineDeviceArray;
    // The records of bucket type "D", in listing order.
    QVariantList devices;
    bool sawOtherBucket = false;
    // A line was read as XML (the listing is not empty).
    bool parsedLine = false;
    // Reading stopped at a "No devices found" line.
    bool noDevicesLine = false;

    bool hasElement() const { return !onlineDeviceArray.isEmpty(); }

private:
    static bool isSkipped(const QString &line);
    static QVariantList elementsOf(const QString &line);
    static QVariantMap record(const QVariantMap &attributes);
};
