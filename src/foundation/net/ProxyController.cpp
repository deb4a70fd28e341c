/*
 * Saves and reads proxy settings as dictionaries that share one set of keys. On the saving side,
 * setChoice puts the panel's choice in the scratch file and SaveSetting reads it back from there,
 * so the scratch file has to exist first. On the reading side, readProxyDetails fills the
 * ProxyData that proxyArgument formats, while networkProxy works from a dictionary its caller
 * passes in. Both sides decode modes and flags through flagValue, and the password is scrambled
 * only in the file, not in memory.
 */
#include "foundation/net/ProxyController.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/core/TextExtensions.h"
#include "foundation/core/TextFormat.h"
#include "platform/PropertyList.h"

#include <QNetworkProxyFactory>
#include <QNetworkProxyQuery>

namespace {

// These names are the file format: settings already saved are found only under exactly these keys.
const QString kEnable = QStringLiteral("ProxyEnable");
const QString kAddress = QStringLiteral("ProxyAddress");
const QString kPort = QStringLiteral("ProxyPort");
const QString kAuthEnable = QStringLiteral("ProxyAuthEnable");
const QString kUserName = QStringLiteral("ProxyUserName");
const QString kPassword = QStringLiteral("ProxyPassword");

} // namespace

ProxyController *ProxyController::sharedProxyControllerForPath(const QString &path)
{
    // The static is initialised once, so the path counts on the first call only; the object is
    // never deleted.
    static ProxyController *shared = new ProxyController(path);
    return shared;
}

ProxyController::ProxyController()
    : mSettingFilePath(QLatin1String(""))
{
}

ProxyController::ProxyController(const QString &path)
    : mSettingFilePath(path)
{
}

ProxyController ProxyController::initWithProxySettingFilePath(const QString &path)
{
    return ProxyController(path);
}

ProxyController ProxyController::initWithProxyDetailsFilePath(const QString &path)
{
    ProxyController controller(path);
    controller.readProxyDetails();
    return controller;
}

QVariantMap ProxyController::ProxySetting(bool *exists) const
{
    bool ok = false;
    const QVariantMap settings = mSettingFilePath.isEmpty()
        ? QVariantMap()
        : platform::PropertyList::readDictionary(mSettingFilePath, &ok);
    if (exists)
        *exists = ok;
    return settings;
}

void ProxyController::readProxyDetails()
{
    const QVariantMap settings = ProxySetting();
    const int mode = proxyMode(settings);
    // Any other mode blanks all four fields, which makes proxyArgument return the bare "--proxy="
    // even if the file still holds an address.
    if (mode != 1 && mode != 2) {
        mProxyData.setIpaddress(QLatin1String(""));
        mProxyData.setPort(QLatin1String(""));
        mProxyData.setUserName(QLatin1String(""));
        mProxyData.setPassword(QLatin1String(""));
        return;
    }
    mProxyData.setIpaddress(settings.value(kAddress).toString());
    mProxyData.setPort(settings.value(kPort).toString());
    if (ProxyController::flagValue(settings, kAuthEnable) == 1) {
        mProxyData.setUserName(settings.value(kUserName).toString());
        mProxyData.setPassword(TextExtensions::decryptedString(settings.value(kPassword).toString()));
    } else {
        mProxyData.setUserName(QLatin1String(""));
        mProxyData.setPassword(QLatin1String(""));
    }
}

QString ProxyController::proxyArgument() const
{
    const ProxyData &data = mProxyData;
    if (data.userName().isEmpty() && data.ipaddress().isEmpty())
        return QStringLiteral("--proxy=");
    if (data.userName().isEmpty())
        return TextFormat::fill(QStringLiteral("--proxy=:@%@:%@"), {data.ipaddress(), data.port()});
    return TextFormat::fill(QStringLiteral("--proxy=%@:%@@%@:%@"),
                            {data.userName(), data.password(), data.ipaddress(), data.port()});
}

QString ProxyController::applicationName()
{
    return HCLocalizedString(QStringLiteral("ApplicationFullName"));
}

bool ProxyController::isOrvaneApplication()
{
    return applicationName() == QLatin1String("Orvane");
}

QString ProxyController::scratchFilePath()
{
    return TextFormat::standardizedPath(HCLocalizedString(QStringLiteral("ProxyEnableCheck")));
}

void ProxyController::setChoice(const QString &key, long value)
{
    // The whole dictionary is rewritten each time, so choices set earlier on this object stay in
    // the file beside the new one.
    mProxySettingDict.insert(key, QString::number(value));
    platform::PropertyList::write(scratchFilePath(), mProxySettingDict);
}

int ProxyController::SaveSetting(const ProxyFields &fields, SaveRule rule) const
{
    bool ok = false;
    // The choice comes from the file, not from mProxySettingDict, so a controller other than the
    // one that recorded it can save.
    const QVariantMap choice = platform::PropertyList::readDictionary(scratchFilePath(), &ok);
    if (!ok)
        return -1;
    const int mode = ProxyController::flagValue(choice, kEnable);
    const int auth = ProxyController::flagValue(choice, kAuthEnable);
    // Fields are required only for what is switched on: mode 0 saves with everything empty, and a
    // proxy without authentication needs just address and port.
    if (mode != 0 && (fields.address.isEmpty() || fields.port.isEmpty()))
        return 0;
    if (mode != 0 && auth != 0 && (fields.userName.isEmpty() || fields.password.isEmpty()))
        return 0;

    // Starting empty means that switching to mode 0 also removes the old address and credentials
    // from the file.
    QVariantMap settings;
    // For mode 2, ManualOnly stores just the two flags, while ManualOrSystem stores the address
    // and port as well.
    const bool withProxy = rule == SaveRule::ManualOnly ? mode == 1 : (mode == 1 || mode == 2);
    if (withProxy) {
        settings.insert(kAddress, fields.address);
        settings.insert(kPort, fields.port);
        if (rule == SaveRule::ManualOnly || fields.authEnabled) {
            settings.insert(kUserName, fields.userName);
            settings.insert(kPassword, TextExtensions::encryptedString(fields.password));
        }
    }
    settings.insert(kEnable, qlonglong(mode));
    settings.insert(kAuthEnable, qlonglong(auth));
    // A failed write returns 0, the same as an empty required field.
    return platform::PropertyList::write(mSettingFilePath, settings, platform::PlistFormat::Xml,
                                         platform::FileAccess::Secret)
        ? 1
        : 0;
}

QString ProxyController::settingsFilePath()
{
    return OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::ProxySetting);
}

QVariantMap ProxyController::readSettings(const QString &path)
{
    if (path.isEmpty())
        return {};
    return platform::PropertyList::readDictionary(path);
}

int ProxyController::proxyMode(const QVariantMap &settings)
{
    return flagValue(settings, kEnable);
}

int ProxyController::flagValue(const QVariantMap &settings, const QString &key)
{
    // A boolean needs its own branch because its text is "true", which toInt would turn into 0. A
    // missing key or a text that is no number gives 0, which means off.
    const QVariant value = settings.value(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    return value.toString().trimmed().toInt();
}

// Both pointers must be valid. On false they are left untouched, so callers use them only after
// true.
bool ProxyController::proxyCredentials(const QVariantMap &settings, QString *userName, QString *password)
{
    const int mode = proxyMode(settings);
    if (settings.isEmpty() || (mode != 1 && mode != 2) || ProxyController::flagValue(settings, kAuthEnable) != 1
        || !settings.contains(kPassword))
        return false;
    *userName = settings.value(kUserName).toString();
    *password = TextExtensions::decryptedString(settings.value(kPassword).toString());
    return true;
}

QNetworkProxy ProxyController::networkProxy(const QVariantMap &settings, const QUrl &target)
{
    const int mode = proxyMode(settings);
    // NoProxy is stated outright because a default-constructed QNetworkProxy means the
    // application-wide proxy, not a direct connection.
    if (mode != 1 && mode != 2)
        return QNetworkProxy(QNetworkProxy::NoProxy);

    QNetworkProxy proxy;
    // An address in the file wins in both modes; only mode 2 without one asks the system. A port
    // that is no number becomes 0.
    const QString address = settings.value(kAddress).toString().trimmed();
    if (!address.isEmpty()) {
        proxy = QNetworkProxy(QNetworkProxy::HttpProxy, address,
                              quint16(settings.value(kPort).toString().trimmed().toUInt()));
    } else if (mode == 2) {
        const QList<QNetworkProxy> system =
            QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(target));
        // The system lists its proxies in order of preference, so the first is taken; an empty
        // list means a direct connection.
        proxy = system.isEmpty() ? QNetworkProxy(QNetworkProxy::NoProxy) : system.first();
    } else {
        // A manual proxy without an address cannot be reached; going direct
        // instead would bypass what the user chose.
        proxy = QNetworkProxy(QNetworkProxy::HttpProxy, QString(), 0);
    }
    QString user;
    QString password;
    // The file's credentials also go to a proxy the system supplied, but never onto a direct
    // connection.
    if (proxy.type() != QNetworkProxy::NoProxy && proxyCredentials(settings, &user, &password)) {
        proxy.setUser(user);
        proxy.setPassword(password);
    }
    return proxy;
}
