// The relaunch in another interface language, asked by another program.

#include "shell/OVMainController.h"

#include "session/SessionValues.h"

#include <QCoreApplication>
#include <QProcess>

void OVMainController::changeLanguage(const QVariantMap &userInfo)
{
    emit languageChangeRequested(userInfo);
    // Only a notice naming this console user is meant for this instance; the
    // settings view's own notice ("userName", "profileName", "language")
    // relaunches by itself.
    if (mLoggedInprofileName.isEmpty() || !userInfo.contains(mLoggedInprofileName))
        return;
    const QString language = userInfo.value(QStringLiteral("language")).toString();
    changeSystemLanguage(language);
    SessionValues::trace(QStringLiteral("Interface language changed to %1: relaunching").arg(language));
    if (relaunchApplication())
        terminateApplication();
    else
        SessionValues::trace(QStringLiteral("The application could not be started again; it keeps running"));
}

bool OVMainController::relaunchApplication()
{
    if (neighbours.relaunch)
        return neighbours.relaunch();
    return QProcess::startDetached(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
}
