#pragma once

// Shared by the benchmarks that need the configuration: built with the
// macros ORVANE_APP_ROOT and ORVANE_BUILD_RESOURCES_DIR.

#include "foundation/config/HCLocalizedString.h"
#include "platform/MountRoot.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// A private root holding the shipped keys with every shared path moved
// under it, so that the run writes nowhere else.
class BenchRoot {
public:
    BenchRoot()
    {
        for (const QString &folder : {app(), home(), resources(), path() + QStringLiteral("/Volumes")})
            QDir().mkpath(folder);
        const QString appRoot = QStringLiteral(ORVANE_APP_ROOT);
        QVariantMap keys = platform::PropertyList::readDictionary(QStringLiteral(ORVANE_BUILD_RESOURCES_DIR)
                                                                  + QStringLiteral("/Localizable.plist"));
        for (auto it = keys.begin(); it != keys.end(); ++it) {
            const QString value = it.value().toString();
            if (value.startsWith(appRoot))
                it.value() = app() + value.mid(appRoot.size());
        }
        platform::PropertyList::write(resources() + QStringLiteral("/Localizable.plist"), keys);
        platform::PropertyList::write(resources() + QStringLiteral("/Info.plist"),
                                      QVariantMap{{QStringLiteral("CFBundleVersion"), QStringLiteral("1.0")}});
        qputenv("HOME", QFile::encodeName(home()));
        qputenv("ORVANE_RESOURCES_DIR", QFile::encodeName(resources()));
        platform::MountRoot::setOverride(path() + QStringLiteral("/Volumes"));
        HCLocalizedStringReload();
    }

    QString path() const { return mDir.path(); }

private:
    QString app() const { return path() + QStringLiteral("/app"); }
    QString home() const { return path() + QStringLiteral("/home"); }
    QString resources() const { return path() + QStringLiteral("/resources"); }

    QTemporaryDir mDir;
};
