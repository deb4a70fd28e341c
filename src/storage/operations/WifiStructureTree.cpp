/*
 * Turns a device's file name into its record path and a record path back into the name.
 * recordPathForName reads the current drive and user at each call and looks at the disk for links;
 * nameForRecord works on the strings alone and needs the user's tree that the first hands out.
 */
#include "storage/operations/WifiStructureTree.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "foundation/core/TextFormat.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <sys/stat.h>

namespace {

bool isLink(const QString &path)
{
    struct stat st {};
    // lstat looks at the link itself, where stat would follow it. A path that does not exist is no
    // link, so a record not yet written passes.
    return lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

} // namespace

namespace WifiStructureTree {

QString recordPathForName(const QString &name, QString *userTree)
{
    const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return QString();
    for (const QString &part : parts) {
        if (!TextFormat::isPlainPathComponent(part))
            return QString();
    }
    const QString drive = OVSupportFileManager::ovFileManager()->destinationDrive();
    const QString userName = User::sharedUser()->UserName();
    const QString root = TextFormat::fill(HCLocalizedString(QStringLiteral("TempStructureFolder")),
                                          {drive, userName, parts.first().toUpper()});
    const QString mark = root.endsWith(QLatin1Char('/')) ? root.chopped(1) : root;
    // The user's tree: two levels above the structure mark of a device.
    *userTree = QDir::cleanPath(mark + QStringLiteral("/../.."));
    // Every step below the drive is checked, so that no link leads elsewhere.
    const QStringList rootSteps = mark.mid(drive.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString walked = drive;
    // The device part is already in the root, so only the parts after it are added.
    for (const QString &step : rootSteps + parts.mid(1)) {
        walked += QLatin1Char('/') + step;
        if (isLink(walked))
            return QString();
    }
    return walked;
}

QString nameForRecord(const QString &recordPath, const QString &userTree)
{
    const QString prefix = userTree.endsWith(QLatin1Char('/')) ? userTree : userTree + QLatin1Char('/');
    if (!recordPath.startsWith(prefix))
        return QString();
    const QStringList parts = recordPath.mid(prefix.size()).split(QLatin1Char('/'));
    // "DEV/mark/a/b" splits into four parts and gives "DEV/a/b"; fewer than three parts leave no
    // path below the mark.
    if (parts.size() < 3)
        return QString();
    return parts.first() + QLatin1Char('/') + parts.mid(2).join(QLatin1Char('/'));
}

} // namespace WifiStructureTree
