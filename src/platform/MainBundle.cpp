/*
 * Finds the resource folder and reads files and Info.plist values out of it. The lookups build on
 * one another: bundleVersion() asks infoValue(), which asks pathForResource(), which asks
 * resourcesDir(). Nothing is cached, so each call looks at the environment and the disk again.
 */
#include "platform/MainBundle.h"

#include "platform/PropertyList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace platform {

QString MainBundle::resourcesDir()
{
    const QByteArray fromEnvironment = qgetenv("ORVANE_RESOURCES_DIR");
    if (!fromEnvironment.isEmpty())
        return QString::fromLocal8Bit(fromEnvironment);
    // An installed tree keeps its resources beside the executable's folder.
    if (QCoreApplication::instance()) {
        // For an executable in /opt/orvane/bin this names /opt/orvane/share/orvane/resources once
        // cleaned; the build's own folder serves when that is not a folder.
        const QString installed =
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../share/orvane/resources"));
        if (QFileInfo(installed).isDir())
            return QDir::cleanPath(installed);
    }
    return QStringLiteral(ORVANE_BUILD_RESOURCES_DIR);
}

QString MainBundle::pathForResource(const QString &name, const QString &type)
{
    const QString fileName = type.isEmpty() ? name : name + QLatin1Char('.') + type;
    const QString path = QDir(resourcesDir()).filePath(fileName);
    return QFileInfo::exists(path) ? path : QString();
}

QVariant MainBundle::infoValue(const QString &key)
{
    const QString path = pathForResource(QStringLiteral("Info"), QStringLiteral("plist"));
    return path.isEmpty() ? QVariant() : PropertyList::readDictionary(path).value(key);
}

QString MainBundle::bundleVersion()
{
    // A missing file, a missing key and an empty value all end as an empty text.
    const QString version = infoValue(QStringLiteral("CFBundleVersion")).toString();
    return version.isEmpty() ? QStringLiteral(ORVANE_VERSION) : version;
}

} // namespace platform
