/*
 * Builds and stores proxy settings and gives access to the interface trace, using the same path
 * lookups as the program. Settings go from manualProxy() to writeProxySettings(), while the trace
 * folder has to be prepared before anything is logged for appInterfaceTrace() to find it.
 */
#include "ServiceTestFiles.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/net/ProxyController.h"
#include "foundation/core/TextExtensions.h"
#include "foundation/core/TextFormat.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString tracePath()
{
    return TextFormat::standardizedPath(HCLocalizedString(QStringLiteral("AppInterfaceTraceFilePath")));
}

} // namespace

QVariantMap ServiceTestFiles::manualProxy(quint16 port, const QString &user, const QString &password)
{
    QVariantMap settings{{QStringLiteral("ProxyEnable"), 1},
                         {QStringLiteral("ProxyAddress"), QStringLiteral("127.0.0.1")},
                         {QStringLiteral("ProxyPort"), QString::number(port)},
                         {QStringLiteral("ProxyAuthEnable"), user.isEmpty() ? 0 : 1}};
    // Without a user name the password argument is ignored and neither credential key is written.
    if (!user.isEmpty()) {
        settings.insert(QStringLiteral("ProxyUserName"), user);
        settings.insert(QStringLiteral("ProxyPassword"), TextExtensions::encryptedString(password));
    }
    return settings;
}

bool ServiceTestFiles::writeProxySettings(const QVariantMap &settings)
{
    return platform::PropertyList::write(ProxyController::settingsFilePath(), settings, platform::PlistFormat::Xml,
                                         platform::FileAccess::Secret);
}

void ServiceTestFiles::prepareTraceFolder()
{
    QDir().mkpath(QFileInfo(tracePath()).path());
}

QString ServiceTestFiles::appInterfaceTrace()
{
    QFile file(tracePath());
    // A trace that cannot be opened reads as empty text, so a test cannot tell it from a trace
    // with nothing in it.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
