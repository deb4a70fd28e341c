#pragma once

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

// This computer's device files: the device it backs up into (per account),
// the computer-wide copy the daemon keeps, and the marker of a computer
// signed out because its device went elsewhere.
class DeviceFiles {
public:
    using Trace = std::function<void(const QString &)>;

    explicit DeviceFiles(Trace trace = {}) : mTrace(std::move(trace)) {}

    static QString deviceInfoPath();
    static QString rootDeviceInfoPath();
    static QString machineAdoptStatusPath();

    // {"device_id": wrapped, "server_root"}; empty when missing or unreadable.
    QVariantMap readDeviceInfo(bool *exists = nullptr) const;
    bool writeDeviceInfoToUserFile(const QVariantMap &info) const;
    bool removeDeviceInfo() const;

    // Restores the account's device file from the computer-wide copy when
    // that device is listed with this machine's identifier. true also when
    // the machine identifier is unknown ("null") and the device is listed.
    bool checkForDeviceInfoInRootAndWriteToFile(const QVariantList &devices, const QString &machineId) const;
    // true when this computer owns none of the listed devices; removes a
    // device file whose device is listed with another machine identifier.
    bool isAdoptToComputerPromptNeeded(const QVariantList &devices, const QString &machineId) const;

    bool machineAdoptStatusExists() const;
    // {"IsMachineAdopted": "YES" or "NO"}.
    bool writeMachineAdoptStatus(bool replaced) const;

    // Writes a property list whole (0644); a failure is traced.
    bool writeFile(const QString &path, const QVariantMap &content, const QString &what) const;

private:
    void trace(const QString &text) const;
    static QVariantMap recordFor(const QVariantList &devices, const QString &wrappedId);

    Trace mTrace;
};
