#include "platform/HomeFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {

namespace {

// The name of the role's folder when it lies directly inside the home.
QString nameInHome(QStandardPaths::StandardLocation role, const QString &home)
{
    const QString folder = QDir::cleanPath(QStandardPaths::writableLocation(role));
    if (folder.isEmpty() || QDir::cleanPath(folder + QStringLiteral("/..")) != home)
        return QString();
    const QString name = folder.mid(home.size() + (home.endsWith(QLatin1Char('/')) ? 0 : 1));
    return name == QLatin1String("..") ? QString() : name;
}

} // namespace

QStringList HomeFolders::standardFolders()
{
    const QString home = QDir::cleanPath(QDir::homePath());
    QStringList names;
    for (const QStandardPaths::StandardLocation role :
         {QStandardPaths::DesktopLocation, QStandardPaths::MusicLocation, QStandardPaths::DocumentsLocation,
          QStandardPaths::PicturesLocation}) {
        const QString name = nameInHome(role, home);
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    }
    return names;
}

QString HomeFolders::desktopFolder()
{
    return nameInHome(QStandardPaths::DesktopLocation, QDir::cleanPath(QDir::homePath()));
}

QString HomeFolders::mailFolder()
{
    // This system keeps no mail of its own in the home; a home brought over
    // from the other system keeps its mail here, and the backup sets it
    // wrote name it so.
    const QString mail = QStringLiteral("Library/Mail");
    return QFileInfo::exists(QDir::homePath() + QLatin1Char('/') + mail) ? mail : QString();
}

QString HomeFolders::mailFolderParent()
{
    return mailFolder().section(QLatin1Char('/'), 0, -2);
}

QString HomeFolders::cacheFolder()
{
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation));
}

QString HomeFolders::configFolder()
{
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

// QSettings' own rule for its file on this platform, so that the
// application's preferences lie beside its settings.
QString HomeFolders::preferencesFolder()
{
    QString organization = QCoreApplication::organizationName();
    if (organization.isEmpty())
        organization = QStringLiteral("Unknown Organization");
    return configFolder() + QLatin1Char('/') + organization;
}

QString HomeFolders::trashFolder()
{
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                           + QStringLiteral("/Trash"));
}

} // namespace platform
