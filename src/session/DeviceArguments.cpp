/*
 * Gathers the options of a device operation in a map and has OVSupportFileManager turn them into
 * an argument list. Each public function picks a type and its options, and all of them end in
 * build, which adds the proxy argument and asks for the private key.
 */
#include "session/DeviceArguments.h"

#include "foundation/config/ApplicationFile.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/net/ProxyController.h"
#include "foundation/system/HCUtilityProcesses.h"

#include <QVariantMap>

namespace {

// These numbers go to the argument builder as they are, so they must keep their values.
enum Type { Listing = 0, NicknameUpdate = 1, Create = 11, Link = 12 };

// The options come by value, so adding the proxy argument leaves the caller's map alone. It also
// replaces a "proxyargument" already in there.
QStringList build(int type, QVariantMap options)
{
    OVSupportFileManager *files = OVSupportFileManager::ovFileManager();
    const ProxyController proxy =
        ProxyController::initWithProxySettingFilePath(files->pathForApplicationFile(ApplicationFile::ProxySetting));
    options.insert(QStringLiteral("proxyargument"), proxy.proxyArgument());
    return files->getArgumentsForOperationTypeIsRetryWithObjectShouldAddPrivateKeyArg(type, false, options, true);
}

// Shared by create and link. The "location" is the console user's name, not a path.
QVariantMap machineOptions(const QString &nickname)
{
    return {{QStringLiteral("nickname"), nickname},
            {QStringLiteral("version"), QStringLiteral("Mac OS X ") + HCUtility::getOSVersion()},
            {QStringLiteral("location"), HCUtility::currentConsoleUserName()}};
}

} // namespace

QStringList DeviceArguments::forOperationType(int type)
{
    return build(type, {});
}

QStringList DeviceArguments::listing()
{
    return build(Listing, {});
}

QStringList DeviceArguments::create(const QString &nickname)
{
    return build(Create, machineOptions(nickname));
}

QStringList DeviceArguments::link(const QString &nickname, const QString &bareId)
{
    QVariantMap options = machineOptions(nickname);
    options.insert(QStringLiteral("deviceid"), bareId);
    return build(Link, options);
}

QStringList DeviceArguments::nicknameUpdate(const QString &nickname, const QString &wrappedId)
{
    // This does not use machineOptions: no location is sent, and the version comes from
    // systemVersion() instead of getOSVersion(). The identifier is passed on wrapped, while link
    // takes a bare one.
    return build(NicknameUpdate, {{QStringLiteral("nickname"), nickname},
                                  {QStringLiteral("deviceid"), wrappedId},
                                  {QStringLiteral("version"), QStringLiteral("Mac OS X ") + HCUtility::systemVersion().toString()}});
}
