#include "platform/PrivacyAccess.h"

#include <QMutex>

namespace platform {

namespace {

QMutex openerLock;
PrivacyAccess::Opener &installedOpener()
{
    static PrivacyAccess::Opener opener;
    return opener;
}

bool openNothing(const QString &pane, const QString &list, QString *why)
{
    if (why)
        *why = QStringLiteral("%1 (%2): this system keeps no list of programs with full disk access").arg(pane, list);
    return false;
}

} // namespace

bool PrivacyAccess::openFullDiskAccessList(QString *why)
{
    Opener opener;
    {
        QMutexLocker lock(&openerLock);
        opener = installedOpener();
    }
    const QString pane = QStringLiteral("com.apple.preference.security");
    const QString list = QStringLiteral("Privacy_AllFiles");
    return opener ? opener(pane, list, why) : openNothing(pane, list, why);
}

void PrivacyAccess::setOpener(Opener opener)
{
    QMutexLocker lock(&openerLock);
    installedOpener() = std::move(opener);
}

} // namespace platform
