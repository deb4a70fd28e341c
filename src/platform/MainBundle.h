#pragma once

#include <QString>
#include <QVariant>

namespace platform {

// The application's resource folder: Localizable.plist, Info.plist, images.
// ORVANE_RESOURCES_DIR, when set, names another folder (tests and local runs
// point the whole program at a temporary root with it).
class MainBundle {
public:
    static QString resourcesDir();
    // Path of a resource such as ("Localizable", "plist"); empty when absent.
    static QString pathForResource(const QString &name, const QString &type);
    // A value of the bundle's Info.plist (for example "CFBundleVersion").
    static QVariant infoValue(const QString &key);
    static QString bundleVersion();
};

} // namespace platform
