/*
 * Answers questions about the account type, the server environment and the per-user switches. The
 * account and plan types live in process-wide atomics that their setters fill; the file-backed
 * answers are read again at each call, with no copy kept here. Paths come from the numbered
 * application files of OVSupportFileManager or from configuration keys through
 * HCLocalizedString(). That function in turn asks isDedupServer() when it looks up
 * "ExecuterPathZarn", so the account type has to be set before that path is read.
 */
#include "foundation/config/HCUtilityAccount.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "foundation/core/TextExtensions.h"
#include "foundation/core/TextFormat.h"
#include "platform/AtomicFile.h"
#include "platform/HomeFolders.h"
#include "platform/MainBundle.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>

namespace {

// Written on the main thread at start-up and sign-in, read from any thread.
std::atomic<int> userType{0};
std::atomic<int> tabViewPlanType{0};

QString applicationFile(int number)
{
    return OVSupportFileManager::ovFileManager()->pathForApplicationFile(number);
}

// A key the configuration lacks comes back as its own name, so the result is then not empty. The
// text is not standardised here; callers that need that do it themselves.
QString keyPath(const char *key)
{
    return HCLocalizedString(QString::fromLatin1(key));
}

// The reader's success flag is not asked for: callers work with whatever dictionary comes back and
// use their defaults for the keys it lacks.
QVariantMap dictionaryAt(const QString &path)
{
    return platform::PropertyList::readDictionary(path);
}

QVariantMap loginDetails()
{
    return dictionaryAt(applicationFile(ApplicationFile::LoginDetailsFilePath));
}

} // namespace

void HCUtility::setUserTypeWithDedupState(bool isDedup)
{
    // Relaxed order is enough, as the number stands alone and no other data is published through
    // it.
    userType.store(isDedup ? 2 : 0, std::memory_order_relaxed);
}

bool HCUtility::isDedupServer()
{
    return userType.load(std::memory_order_relaxed) == 2;
}

int HCUtility::isDedupUser()
{
    return userType.load(std::memory_order_relaxed);
}

bool HCUtility::checkDedupStatusFromPlist()
{
    const QVariantMap status = dictionaryAt(applicationFile(ApplicationFile::UserStatusForDedup));
    const QVariant value = status.value(QStringLiteral("EnumerationStatus"));
    // Only the text "0" means not deduplicated; a missing key or an integer 0 gives true.
    return !(value.typeId() == QMetaType::QString && value.toString() == QLatin1String("0"));
}

void HCUtility::setTabViewPlanType(int planType)
{
    tabViewPlanType.store(planType, std::memory_order_relaxed);
}

int HCUtility::getTabViewPlanType()
{
    return tabViewPlanType.load(std::memory_order_relaxed);
}

bool HCUtility::isPrivateCloud()
{
    // The presence of the key decides, whatever its value: a stored "443" counts too.
    return loginDetails().contains(QStringLiteral("zarnsrvrport"));
}

QString HCUtility::getZarnSrvPort()
{
    // The local copy keeps the dictionary alive while the iterator points into it.
    const QVariantMap details = loginDetails();
    const auto found = details.constFind(QStringLiteral("zarnsrvrport"));
    // The default replaces only a missing entry; an entry with an empty text is returned empty.
    return found == details.constEnd() ? QStringLiteral("443") : found->toString();
}

QString HCUtility::getZarnWebSrvPort()
{
    const QVariantMap details = loginDetails();
    const auto found = details.constFind(QStringLiteral("zarnwebsrvrport"));
    return found == details.constEnd() ? QString() : found->toString();
}

QString HCUtility::getWebSvrIP(const QString &key)
{
    const QVariantMap details = loginDetails();
    const auto found = details.constFind(key);
    // A missing entry yields the key itself, as in HCLocalizedString(), so callers cannot detect
    // it by an empty result.
    return found == details.constEnd() ? key : found->toString();
}

QString HCUtility::portParam()
{
    const QString portFile = TextFormat::standardizedPath(keyPath("PortFilePath"));
    QFile file(portFile);
    if (file.exists() && file.open(QIODevice::ReadOnly)) {
        // The file is written by hand and by installers: "8443\n" is 8443;
        // anything that is not a port gives the server's.
        bool ok = false;
        const int port = QString::fromUtf8(file.readAll()).trimmed().toInt(&ok);
        // "abc" fails the conversion, while "0" and "70000" convert but lie outside the port
        // range; all three fall through to the login details' port.
        if (ok && port >= 1 && port <= 65535)
            return TextFormat::fill(QStringLiteral("--port=%@"), {QString::number(port)});
    }
    return TextFormat::fill(QStringLiteral("--port=%@"), {getZarnSrvPort()});
}

void HCUtility::writePort(const QString &port)
{
    // The text is stored as given; its range is checked when portParam() reads it back.
    platform::AtomicFile::write(TextFormat::standardizedPath(keyPath("PortFilePath")), port.toUtf8());
}

QString HCUtility::getUserAgent()
{
    return TextFormat::fill(QStringLiteral("%@:%@"),
                            {QStringLiteral("Orvane Mac"), platform::MainBundle::bundleVersion()});
}

QUrl HCUtility::desktopAutoSignInPage(const QString &token, bool storageAccount)
{
    QString site = storageAccount ? HCLocalizedString(QStringLiteral("WebApplicationHostURL"))
                                  : QStringLiteral("https://") + HCLocalizedString(QStringLiteral("SisterServiceWebHost"));
    // Both paths below begin with "/", so a base ending in one would give a double slash.
    while (site.endsWith(QLatin1Char('/')))
        site.chop(1);
    const QString path = storageAccount ? QStringLiteral("/orvane/desktop/Auto?token=")
                                        : QStringLiteral("/qmanager/desktop/Auto?token=");
    // Strict parsing rejects a malformed address instead of repairing it, which lets the check
    // below see it.
    const QUrl page(site + path + TextExtensions::stringByAddingRFC3875PercentEscapesUsingEncodingForKey(token),
                    QUrl::StrictMode);
    // A missing "WebApplicationHostURL" yields the key's name, which has no scheme, and so ends
    // here with an empty address.
    if (!page.isValid() || page.scheme() != QLatin1String("https") || page.host().isEmpty())
        return {};
    return page;
}

QString HCUtility::tokenOfTokenReply(const QByteArray &reply)
{
    const QStringList fields = QString::fromUtf8(reply).split(QLatin1Char(':'));
    // "SUCCESS:abc\r\n" gives the fields "SUCCESS" and "abc\r\n", and so the token "abc". A reply
    // without a colon has one field and gives nothing; text after a second colon is not part of
    // the token.
    if (fields.size() < 2 || fields.first() != QLatin1String("SUCCESS"))
        return QString();
    QString token = fields.at(1);
    token.remove(QLatin1Char('\r'));
    token.remove(QLatin1Char('\n'));
    return token;
}

QString HCUtility::applicationName()
{
    return keyPath("ApplicationName");
}

bool HCUtility::isOrvaneApplication()
{
    return applicationName() == QLatin1String("Orvane");
}

bool HCUtility::isThinClient()
{
    const QString path = applicationFile(ApplicationFile::ThinClientFilePath);
    if (!QFileInfo::exists(path))
        return false;
    return dictionaryAt(path).value(QStringLiteral("IsThinClient")).toBool();
}

bool HCUtility::shouldRetainLogs()
{
    const QVariant value = dictionaryAt(keyPath("RetainDetailsFile")).value(QStringLiteral("ShouldRetainLogs"));
    // Only the text "1" counts; a boolean true or an integer 1 does not.
    return value.typeId() == QMetaType::QString && value.toString() == QLatin1String("1");
}

bool HCUtility::shouldRunCLUCommand()
{
    // Looser than shouldRetainLogs(): a nonzero number, a true and the text "1" all count, while a
    // missing value converts to 0.
    return dictionaryAt(keyPath("RunCLUCommand")).value(QStringLiteral("shouldRunCLUCommand")).toLongLong() != 0;
}

bool HCUtility::isSyncActivatedForUser()
{
    const QString path = applicationFile(ApplicationFile::SyncEnableStateFilePath);
    if (!QFileInfo::exists(path))
        return false;
    // Entries are found by the lower-case user name, and their presence alone means activated; the
    // value is not read.
    return dictionaryAt(path).contains(User::sharedUser()->UserName().toLower());
}

bool HCUtility::ShowHiddenFilesKey()
{
    const QVariantMap defaults = dictionaryAt(applicationFile(ApplicationFile::AppDefaultSettings));
    const QVariantMap entry = defaults.value(User::sharedUser()->UserName()).toMap();
    // The space at the end is part of the key; without it the lookup would miss the entry and give
    // false.
    return entry.value(QStringLiteral("ShowHiddenFilesKey ")).toBool();
}

bool HCUtility::EnableExcludeHiddenFiles()
{
    const QString path = TextFormat::standardizedPath(keyPath("MonitorPreferenceFile"));
    // This key is read at the top level of the file, not under an account's entry.
    return dictionaryAt(path).value(QStringLiteral("enableExcludeHiddenFilesKey")).toBool();
}

bool HCUtility::shouldExcludeSystemFiles()
{
    // The file is a switch by its presence: system files are excluded unless it exists.
    return !QFileInfo::exists(keyPath("ExcludeSystemFilePath"));
}

// The result is empty for an empty name, a user without an entry, or an entry holding
// "RsyncSettingsRetrieved" with whatever value. Otherwise it holds every user's entry, and the
// caller has to pick the right one.
QVariantMap HCUtility::GetUserDefaultsForRsyncUser(const QString &userName)
{
    if (userName.isEmpty())
        return {};
    const QString path = TextFormat::standardizedPath(keyPath("ApplicationPreferenceFile"));
    const QVariantMap preferences = dictionaryAt(path);
    const auto entry = preferences.constFind(userName);
    if (entry == preferences.constEnd())
        return {};
    if (entry->toMap().contains(QStringLiteral("RsyncSettingsRetrieved")))
        return {};
    return preferences;
}

void HCUtility::SetSnapShotStatusToForUser(bool show, const QString &userName)
{
    const QString path = keyPath("snapShotStatusDetails");
    QVariantMap status = dictionaryAt(path);
    // The user's entry is replaced whole and afterwards holds this one key; other users' entries
    // stay. The key's closing space must match the one in FetchSnapshotStatusForUser().
    status.insert(userName, QVariantMap{{QStringLiteral("ShowSnapshotsKey "), show}});
    platform::PropertyList::write(path, status);
}

bool HCUtility::FetchSnapshotStatusForUser(const QString &userName)
{
    const QVariantMap status = dictionaryAt(keyPath("snapShotStatusDetails"));
    return status.value(userName).toMap().value(QStringLiteral("ShowSnapshotsKey ")).toBool();
}

QString HCUtility::userPreferencePath()
{
    return platform::HomeFolders::preferencesFolder() + QLatin1Char('/');
}
