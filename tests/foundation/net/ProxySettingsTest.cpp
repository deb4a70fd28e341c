/*
 * Checks how the proxy settings in a property list are read, validated and saved, and what the
 * program makes of them: a "--proxy=" argument for a utility and a QNetworkProxy for its own
 * requests. Reading tests build a settings map and either write it to the settings file or pass it
 * in directly. Saving tests go through the panel's two stages: setChoice() puts the flags in a
 * scratch file, and SaveSetting() then joins them with the typed fields and writes the real one. A
 * controller newly made from the path shows what was actually stored.
 */
#include "TestEnvironment.h"

#include "foundation/net/ProxyController.h"
#include "foundation/core/TextExtensions.h"
#include "platform/PropertyList.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Mode and authentication are QVariants so that the same flag can be given as a number, a text or
// a boolean, all of which a property list may hold. A null user or password leaves its key out
// altogether. The password is stored encrypted, the form in which the readers expect it.
QVariantMap settings(QVariant mode, QVariant auth, const QString &user = QString(), const QString &password = QString())
{
    QVariantMap map{{QStringLiteral("ProxyEnable"), mode},
                    {QStringLiteral("ProxyAddress"), QStringLiteral("10.0.0.5")},
                    {QStringLiteral("ProxyPort"), QStringLiteral("3128")},
                    {QStringLiteral("ProxyAuthEnable"), auth}};
    if (!user.isNull())
        map.insert(QStringLiteral("ProxyUserName"), user);
    if (!password.isNull())
        map.insert(QStringLiteral("ProxyPassword"), TextExtensions::encryptedString(password));
    return map;
}

class ProxySettings : public ::testing::Test {
protected:
    QString path() const { return ProxyController::settingsFilePath(); }
    // An ASSERT inside a helper leaves only the helper: the failure is recorded, but the calling
    // test goes on.
    void write(const QVariantMap &map) { ASSERT_TRUE(platform::PropertyList::write(path(), map)); }

    TestEnvironment env;
};

} // namespace

TEST_F(ProxySettings, UtilityArgumentFollowsTheFile)
{
    // secret tells whether the argument contains credentials, which has to follow the argument
    // itself and not the mere presence of a password in the file.
    struct Case {
        const char *name;
        QVariantMap file; // empty: no file
        QString argument;
        bool secret;
    };
    // With authentication off the stored name and password are ignored, but their separators stay,
    // giving ":@" before the address. Nothing is escaped: the password "p:w@d" appears as it is,
    // so the parts can be told apart only by the first colon and the last @. Mode 0 gives an empty
    // argument even though an address is still stored.
    const QList<Case> cases = {
        {"no file", {}, QStringLiteral("--proxy="), false},
        {"manual without authentication", settings(1, 0, QStringLiteral("bob"), QStringLiteral("pw")),
         QStringLiteral("--proxy=:@10.0.0.5:3128"), false},
        {"manual with authentication", settings(1, 1, QStringLiteral("bob"), QStringLiteral("p:w@d")),
         QStringLiteral("--proxy=bob:p:w@d@10.0.0.5:3128"), true},
        {"system proxy reads like manual", settings(2, 1, QStringLiteral("bob"), QStringLiteral("pw")),
         QStringLiteral("--proxy=bob:pw@10.0.0.5:3128"), true},
        {"flags stored as texts", settings(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("bob"), QStringLiteral("pw")),
         QStringLiteral("--proxy=bob:pw@10.0.0.5:3128"), true},
        {"flags stored as booleans", settings(true, true, QStringLiteral("bob"), QStringLiteral("pw")),
         QStringLiteral("--proxy=bob:pw@10.0.0.5:3128"), true},
        {"authentication off as a boolean", settings(true, false, QStringLiteral("bob"), QStringLiteral("pw")),
         QStringLiteral("--proxy=:@10.0.0.5:3128"), false},
        {"no proxy with an address left over", settings(0, 1, QStringLiteral("bob"), QStringLiteral("pw")),
         QStringLiteral("--proxy="), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the row before wrote, since a row with an empty map stands for no file at
        // all.
        QFile::remove(path());
        if (!c.file.isEmpty())
            write(c.file);
        const ProxyController controller = ProxyController::initWithProxyDetailsFilePath(path());
        EXPECT_EQ(controller.proxyArgument(), c.argument);
        EXPECT_EQ(controller.proxyArgumentCarriesSecret(), c.secret);
        // Without a proxy the fields must be empty strings and not null ones. The == comparison
        // accepts either, hence the separate isNull() check on the address.
        if (c.argument == QLatin1String("--proxy=")) {
            const ProxyData &data = controller.proxyData();
            EXPECT_EQ(data.ipaddress(), QLatin1String(""));
            EXPECT_FALSE(data.ipaddress().isNull());
            EXPECT_EQ(data.port(), QLatin1String(""));
            EXPECT_EQ(data.userName(), QLatin1String(""));
            EXPECT_EQ(data.password(), QLatin1String(""));
        }
    }
}

TEST_F(ProxySettings, SavingValidatesTheFieldsAndKeepsThePasswordScrambledAndPrivate)
{
    ProxyController panel = ProxyController::initWithProxySettingFilePath(path());
    const ProxyFields full{QStringLiteral("proxy.lan"), QStringLiteral("8080"), QStringLiteral("ann"),
                           QStringLiteral("Secr3t!"), true};
    // SaveSetting() has three results here: -1 while there is no scratch file, 0 when a needed
    // field is missing, and 1 when the settings were written.
    EXPECT_EQ(panel.SaveSetting(full), -1) << "no scratch file yet";
    EXPECT_FALSE(QFileInfo::exists(path()));

    // Creates the scratch file that the call above lacked. The number 1 is compared below as the
    // text "1", a form the readers accept for a flag.
    panel.setChoice(QStringLiteral("ProxyEnable"), 1);
    panel.setChoice(QStringLiteral("ProxyAuthEnable"), 1);
    EXPECT_EQ(platform::PropertyList::readDictionary(ProxyController::scratchFilePath()).value(QStringLiteral("ProxyEnable")),
              QVariant(QStringLiteral("1")));

    // Each copy lacks one field that is needed while both proxy and authentication are on.
    ProxyFields noPort = full;
    noPort.port.clear();
    ProxyFields noPassword = full;
    noPassword.password.clear();
    EXPECT_EQ(panel.SaveSetting(noPort), 0);
    EXPECT_EQ(panel.SaveSetting(noPassword), 0);
    EXPECT_FALSE(QFileInfo::exists(path()));

    ASSERT_EQ(panel.SaveSetting(full), 1);
    // Nobody but the owner may read or write the file, since it holds a password that can be
    // turned back into clear text, as the reader below does.
    EXPECT_EQ(QFileInfo(path()).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("Secr3t!"));
    const ProxyController reader = ProxyController::initWithProxyDetailsFilePath(path());
    EXPECT_EQ(reader.proxyArgument(), QStringLiteral("--proxy=ann:Secr3t!@proxy.lan:8080"));

    // An invalid save leaves the previous file whole.
    EXPECT_EQ(panel.SaveSetting(noPort), 0);
    EXPECT_EQ(ProxyController::initWithProxyDetailsFilePath(path()).proxyArgument(),
              QStringLiteral("--proxy=ann:Secr3t!@proxy.lan:8080"));

    // The three-way panel writes credentials only with authentication on.
    panel.setChoice(QStringLiteral("ProxyEnable"), 2);
    panel.setChoice(QStringLiteral("ProxyAuthEnable"), 0);
    // Only the flag changes: name and password are still filled in, so their absence from the
    // saved file is the work of the save rule and not of empty input.
    ProxyFields noAuth = full;
    noAuth.authEnabled = false;
    ASSERT_EQ(panel.SaveSetting(noAuth, ProxyController::SaveRule::ManualOrSystem), 1);
    const QVariantMap saved = platform::PropertyList::readDictionary(path());
    EXPECT_EQ(saved.value(QStringLiteral("ProxyEnable")).toInt(), 2);
    EXPECT_EQ(saved.value(QStringLiteral("ProxyAddress")).toString(), QStringLiteral("proxy.lan"));
    EXPECT_FALSE(saved.contains(QStringLiteral("ProxyUserName")));
    EXPECT_FALSE(saved.contains(QStringLiteral("ProxyPassword")));
}

TEST_F(ProxySettings, RequestsTakeProxyAndCredentialsFromTheFile)
{
    const QUrl target(QStringLiteral("https://localhost/"));
    // An empty map, as when no settings exist, gives an explicit NoProxy.
    const QNetworkProxy none = ProxyController::networkProxy({}, target);
    EXPECT_EQ(none.type(), QNetworkProxy::NoProxy);

    // The name and password are in the map, but with authentication 0 they must not reach the
    // proxy object. The port, stored as text, has to come out as a number.
    const QNetworkProxy plain = ProxyController::networkProxy(settings(1, 0, QStringLiteral("bob"), QStringLiteral("pw")), target);
    EXPECT_EQ(plain.type(), QNetworkProxy::HttpProxy);
    EXPECT_EQ(plain.hostName(), QStringLiteral("10.0.0.5"));
    EXPECT_EQ(plain.port(), 3128);
    EXPECT_TRUE(plain.user().isEmpty());

    const QNetworkProxy withAuth = ProxyController::networkProxy(settings(1, 1, QStringLiteral("bob"), QStringLiteral("pw")), target);
    EXPECT_EQ(withAuth.user(), QStringLiteral("bob"));
    EXPECT_EQ(withAuth.password(), QStringLiteral("pw"));
    const QNetworkProxy fromBooleans =
        ProxyController::networkProxy(settings(true, true, QStringLiteral("bob"), QStringLiteral("pw")), target);
    EXPECT_EQ(fromBooleans.type(), QNetworkProxy::HttpProxy);
    EXPECT_EQ(fromBooleans.user(), QStringLiteral("bob"));

    // Authentication on but no password stored: no credentials at all.
    QString user;
    QString password;
    // A name without a password counts as no credentials, so the proxy object below gets no user
    // either and not a user with an empty password.
    EXPECT_FALSE(ProxyController::proxyCredentials(settings(1, 1, QStringLiteral("bob")), &user, &password));
    EXPECT_TRUE(ProxyController::networkProxy(settings(1, 1, QStringLiteral("bob")), target).user().isEmpty());
}

TEST_F(ProxySettings, SharedPanelControllerKeepsTheFirstPath)
{
    // The controller is shared by the whole process and the path of the first call wins. An
    // earlier call with another path in the same process would therefore make the last check fail.
    ProxyController *first = ProxyController::sharedProxyControllerForPath(QStringLiteral("/tmp/first.plist"));
    ProxyController *second = ProxyController::sharedProxyControllerForPath(QStringLiteral("/tmp/second.plist"));
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->settingFilePath(), QStringLiteral("/tmp/first.plist"));
}
