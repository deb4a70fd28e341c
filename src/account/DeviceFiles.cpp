/*
 * Reads and writes this computer's device files and decides from them whether the user must be
 * asked to adopt a device. The decision starts with the account's device file and, when that
 * cannot be read, tries to restore it from the computer-wide copy. The stored device_id is then
 * looked up in the listing, and the uid listed there is compared with this machine's identifier.
 * Methods share no cached state: each call goes back to disk, so a file written by one step is
 * seen by the next.
 */
#include "account/DeviceFiles.h"

#include "foundation/config/ApplicationFile.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "platform/PropertyList.h"
#include "storage/utility/DeviceIdentifier.h"

#include <QFile>

namespace {
const QString kDeviceId = QStringLiteral("device_id");
const QString kUid = QStringLiteral("uid");

QString applicationFile(int number)
{
    return OVSupportFileManager::ovFileManager()->pathForApplicationFile(number);
}

QString text(const QVariantMap &map, const QString &key)
{
    return map.value(key).toString();
}
} // namespace

QString DeviceFiles::deviceInfoPath() { return applicationFile(ApplicationFile::DeviceInfoPath); }
QString DeviceFiles::rootDeviceInfoPath() { return applicationFile(ApplicationFile::RootDeviceInfoPath); }
QString DeviceFiles::machineAdoptStatusPath() { return applicationFile(ApplicationFile::MachineAdoptStatus); }

// The callback is optional; without one the messages are dropped.
void DeviceFiles::trace(const QString &text) const
{
    if (mTrace)
        mTrace(text);
}

QVariantMap DeviceFiles::readDeviceInfo(bool *exists) const
{
    bool ok = false;
    const QVariantMap info = platform::PropertyList::readDictionary(deviceInfoPath(), &ok);
    // The flag tells a missing or unreadable file from one that was read but holds nothing, since
    // both return an empty map.
    if (exists)
        *exists = ok;
    return ok ? info : QVariantMap();
}

bool DeviceFiles::writeDeviceInfoToUserFile(const QVariantMap &info) const
{
    return writeFile(deviceInfoPath(), info, QStringLiteral("the device file"));
}

bool DeviceFiles::writeFile(const QString &path, const QVariantMap &content, const QString &what) const
{
    QString error;
    if (platform::PropertyList::write(path, content, platform::PlistFormat::Xml, platform::FileAccess::Shared, &error))
        return true;
    trace(QStringLiteral("Could not write %1: %2").arg(what, error));
    return false;
}

bool DeviceFiles::removeDeviceInfo() const
{
    // Also false when there was no file to remove.
    return QFile::remove(deviceInfoPath());
}

// Returns the first listed device whose identifier matches the wrapped one; an empty map means
// none did.
QVariantMap DeviceFiles::recordFor(const QVariantList &devices, const QString &wrappedId)
{
    for (const QVariant &device : devices) {
        const QVariantMap record = device.toMap();
        if (DeviceIdentifier::matches(wrappedId, text(record, kDeviceId)))
            return record;
    }
    return {};
}

bool DeviceFiles::checkForDeviceInfoInRootAndWriteToFile(const QVariantList &devices, const QString &machineId) const
{
    bool ok = false;
    const QVariantMap root = platform::PropertyList::readDictionary(rootDeviceInfoPath(), &ok);
    // Entries of the computer-wide copy are keyed by lower-case user name, so "Ann" is looked up
    // as "ann".
    const QVariantMap entry = root.value(User::sharedUser()->UserName().toLower()).toMap();
    if (!ok || entry.isEmpty())
        return false;
    const QString storedId = text(entry, kDeviceId);
    bool result = false;
    for (const QVariant &device : devices) {
        const QVariantMap record = device.toMap();
        if (!DeviceIdentifier::matches(storedId, text(record, kDeviceId)))
            continue;
        // With an unknown machine identifier the uid cannot be compared, so being listed is
        // enough. This answers true without writing the account's file, which the caller has to
        // allow for.
        if (machineId.contains(QLatin1String("null"))) {
            trace(QStringLiteral("machine id containts  m_id %1  D_id %2 m_local_ID %3\n")
                      .arg(machineId, text(record, kDeviceId), text(record, kUid)));
            result = true;
        } else if (text(record, kUid) == machineId) {
            // Copies the stored entry, not the listed record, so the account's file keeps the
            // fields of the computer-wide copy. A failed write makes the result false.
            result = writeDeviceInfoToUserFile(entry);
            if (result)
                trace(QStringLiteral("************Copied device id: %1 from root************").arg(storedId));
        } else {
            // A mismatch is only traced: the result stays as it was, and the loop goes on to the
            // remaining records.
            trace(QStringLiteral("Adopt window is shown due to machine id mismatch 2, current  m_id %1  D_id %2 "
                                 "m_local_ID %3\n")
                      .arg(machineId, text(record, kDeviceId), text(record, kUid)));
        }
    }
    return result;
}

bool DeviceFiles::isAdoptToComputerPromptNeeded(const QVariantList &devices, const QString &machineId) const
{
    bool exists = false;
    readDeviceInfo(&exists);
    if (!exists) {
        if (!checkForDeviceInfoInRootAndWriteToFile(devices, machineId))
            return true;
        // Read again because a true answer does not prove a file was written: with a "null"
        // machine identifier the device was only found in the listing. No prompt is needed then,
        // and there is no stored id to check further.
        readDeviceInfo(&exists);
        if (!exists)
            return false;
    }
    const QString storedId = text(readDeviceInfo(), kDeviceId);
    const QVariantMap record = recordFor(devices, storedId);
    // The stored device is no longer listed for the account, so the prompt is needed; the file
    // itself stays in place.
    if (record.isEmpty())
        return true;
    // The same rule as for the restore: an unknown machine identifier never counts as a mismatch.
    if (machineId.contains(QLatin1String("null"))) {
        trace(QStringLiteral("machine id details m_id %1  D_id %2 m_local_ID %3 \n")
                  .arg(machineId, text(record, kDeviceId), text(record, kUid)));
        return false;
    }
    if (text(record, kUid) == machineId)
        return false;
    trace(QStringLiteral("Adopt window is shown due to machine id mismatch 1, current  m_id %1  D_id %2 m_local_ID %3 \n")
              .arg(machineId, text(record, kDeviceId), text(record, kUid)));
    // The device is listed under another machine, so the file must not go on naming it as this
    // computer's. The next check then finds no file and starts from the computer-wide copy.
    removeDeviceInfo();
    return true;
}

bool DeviceFiles::machineAdoptStatusExists() const
{
    return QFile::exists(machineAdoptStatusPath());
}

bool DeviceFiles::writeMachineAdoptStatus(bool replaced) const
{
    // The value is the text "YES" or "NO", not a property list boolean, so a reader has to compare
    // strings.
    const QVariantMap marker{{QStringLiteral("IsMachineAdopted"), replaced ? QStringLiteral("YES") : QStringLiteral("NO")}};
    return writeFile(machineAdoptStatusPath(), marker, QStringLiteral("the adopted-computer marker"));
}
