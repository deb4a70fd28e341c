#include "restore/TrashViewCommon.h"

#include "restore/RemoteViewController.h"

#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/User.h"
#include "foundation/core/TextFormat.h"
#include "foundation/system/HCUtilityFiles.h"
#include "foundation/system/HCUtilityMachine.h"
#include "session/AccountFiles.h"
#include "session/Session.h"

#include <QLineEdit>

namespace TrashViewCommon {

QString machineLabel(Session *session)
{
    const AccountFiles &files = AccountFiles::of(session);
    QString name = files.multiplePCState()
                       .value(User::sharedUser()->UserName())
                       .toMap()
                       .value(QStringLiteral("MultipleMacFolderName"))
                       .toString();
    if (name.isEmpty())
        name = HCUtility::machineName();
    return TextFormat::fill(HCLocalizedString(QStringLiteral("[My Orvane: %@ ]")), {name});
}

void alert(Session *session, const QString &message, const QString &title)
{
    if (!session)
        return;
    session->askUserWithTitle(HCLocalizedString(message),
                              HCLocalizedString(title.isEmpty() ? QStringLiteral("ApplicationFullName") : title),
                              {HCLocalizedString(QStringLiteral("OK"))});
}

void chooseDestination(Session *session, std::shared_ptr<ExclusionFilePanel> &panel, QWidget *parent,
                       QLineEdit *label, RemoteViewController *remote,
                       const std::function<bool(const QString &)> &writabilityTest)
{
    const std::optional<QString> chosen = RemoteViewController::chooseRestoreFolder(panel, parent, label->text());
    AccountFiles &files = AccountFiles::of(session);
    const QString destinationFile = files.pathOf(ApplicationFile::UserFolder) + QStringLiteral("/RestorePath");
    if (!chosen || chosen->isEmpty()) {
        if (!label->text().isEmpty())
            files.writeText(destinationFile, label->text());
        return;
    }
    const bool usable = writabilityTest ? writabilityTest(*chosen) : HCUtility::isWritableFileAtPath(*chosen);
    if (!usable) {
        alert(session, QStringLiteral("The destination folder selected does not have write permission"),
              QStringLiteral("Permission denied!"));
        return;
    }
    label->setText(*chosen);
    label->setToolTip(*chosen);
    if (remote)
        remote->setRestoreDestination(*chosen);
    files.writeText(destinationFile, *chosen);
}

} // namespace TrashViewCommon
