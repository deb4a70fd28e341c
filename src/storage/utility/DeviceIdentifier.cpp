#include "storage/utility/DeviceIdentifier.h"

#include "foundation/config/HCLocalizedString.h"

namespace {
// Constants of the utility's protocol, the same in every file, message and
// command line.
const QString kPrefix = QStringLiteral("ovd{");
const QString kSuffix = QStringLiteral("}dvo");
const QString kLocationKey = QStringLiteral("DefaultDeviceLocation");
} // namespace

QString DeviceIdentifier::wrap(const QString &bare)
{
    return kPrefix + bare + kSuffix;
}

QString DeviceIdentifier::unwrap(const QString &wrapped)
{
    if (wrapped.size() < kPrefix.size() + kSuffix.size())
        return QString();
    return wrapped.mid(kPrefix.size(), wrapped.size() - kPrefix.size() - kSuffix.size());
}

bool DeviceIdentifier::matches(const QString &wrapped, const QString &bare)
{
    return wrapped == wrap(bare);
}

QString DeviceIdentifier::defaultLocation()
{
    const QString value = HCLocalizedString(kLocationKey);
    // A missing key answers with the key itself.
    return value == kLocationKey ? QStringLiteral("Orvane") : value;
}
