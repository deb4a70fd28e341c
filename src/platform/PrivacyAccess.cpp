/*
 * Turns a folder into the file URL of its parent, made absolute and cleaned first: "/srv/data/"
 * gives "/srv".
 */
#include "platform/PrivacyAccess.h"

#include <QDir>
#include <QFileInfo>

namespace platform {

QUrl PrivacyAccess::placeOf(const QString &folder)
{
    const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    return QUrl::fromLocalFile(clean == QLatin1String("/") ? clean : QFileInfo(clean).path());
}

} // namespace platform
