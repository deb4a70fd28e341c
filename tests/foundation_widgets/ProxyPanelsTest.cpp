/*
 * Drives the two proxy settings panels through clicks and typed fields and then looks at what
 * reached the disk. In the panel with tick boxes the switches pass through a scratch file, and
 * SaveSetting combines them with the fields, checks these and writes the settings file with the
 * password encrypted. The three-way panel saves by itself when a choice changes. The system's
 * proxy, the alerts and the help viewer are replaced by functions from the tests, so the results
 * do not depend on the machine's settings. The last test checks the field rules directly, without
 * a panel.
 */
#include "TestEnvironment.h"

#include "foundation/net/ProxyController.h"
#include "foundation/rules/ProxyPanelRules.h"
#include "foundation/core/TextExtensions.h"
#include "foundation/widgets/OVProxyController.h"
#include "foundation/widgets/ProxyControllerPanel.h"
#include "platform/PropertyList.h"

#include <QAccessible>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

// Surroundings for a panel: a settings file below the test's home folder and a record of the
// alerts shown. Declare the fixture before the panel it prepares, because the panel keeps a
// presenter that points back to the fixture.
struct PanelFixture {
    TestEnvironment env;
    // Needs env to stay declared above it, since members are initialised in the order of their
    // declaration.
    QString settingsPath = env.home() + QStringLiteral("/.orvane/ProxySetting.plist");
    std::vector<std::pair<QString, QString>> alerts;

    // Installs the replacements before loadPanel, so the load already works with them. Without a
    // second argument the system gives no answer at all, which is not the same as an answer with
    // both proxies switched off.
    template <typename Panel>
    void prepare(Panel &panel, std::optional<platform::SystemProxies> system = std::nullopt)
    {
        // Captured by value, as the panel calls this function after the parameter is gone.
        panel.setSystemProxySource([system] { return system; });
        panel.setAlertPresenter([this](const QString &message, const QString &title) {
            alerts.emplace_back(message, title);
        });
        // Reports that no page was opened. The help test installs its own opener after this one.
        panel.setHelpOpener([](const QUrl &) { return false; });
        panel.loadPanel();
    }

    // Reads the file anew on each call, so a test sees the last save and not what the panel holds
    // in memory.
    QVariantMap stored() const
    {
        return platform::PropertyList::readDictionary(settingsPath);
    }
    // Needed beside stored() to tell a file that was not written from one that lacks the expected
    // entries.
    bool stores() const
    {
        return QFileInfo::exists(settingsPath);
    }
};

// Sets the fields without clicking anything. A name or password left out is emptied, so nothing
// remains from an earlier call.
void fill(ProxyPanelBase &panel, const QString &address, const QString &port, const QString &user = QString(),
          const QString &password = QString())
{
    panel.mProxyAddress->setText(address);
    panel.mProxyPort->setText(port);
    panel.mProxyUserName->setText(user);
    panel.mProxyPassword->setText(password);
}

// Builds an answer of the system in which an empty host means that this proxy is switched off.
// Four empty strings are therefore a system that did answer but uses no proxy.
platform::SystemProxies systemProxies(const QString &httpsHost, const QString &httpsPort, const QString &httpHost,
                                      const QString &httpPort)
{
    platform::SystemProxies proxies;
    proxies.https = {!httpsHost.isEmpty(), httpsHost, httpsPort};
    proxies.http = {!httpHost.isEmpty(), httpHost, httpPort};
    return proxies;
}

} // namespace

TEST(ProxyPanels, SaveWritesTheFileOnlyWhenTheFieldsAreValid)
{
    struct Case {
        const char *name;
        QString address;
        QString port;
        bool auth;
        QString user;
        QString password;
        // 1 when the settings were saved, 0 when a field was refused.
        int result;
    };
    const Case cases[] = {
        {"empty address", QString(), QStringLiteral("8080"), false, {}, {}, 0},
        {"empty port", QStringLiteral("proxy.lan"), QString(), false, {}, {}, 0},
        {"port zero", QStringLiteral("proxy.lan"), QStringLiteral("0"), false, {}, {}, 0},
        {"port too large", QStringLiteral("proxy.lan"), QStringLiteral("65536"), false, {}, {}, 0},
        {"port not a number", QStringLiteral("proxy.lan"), QStringLiteral("80a"), false, {}, {}, 0},
        {"address with a blank", QStringLiteral("proxy lan"), QStringLiteral("8080"), false, {}, {}, 0},
        {"address with credentials", QStringLiteral("me@proxy.lan"), QStringLiteral("8080"), false, {}, {}, 0},
        {"authentication without a name", QStringLiteral("proxy.lan"), QStringLiteral("8080"), true, {},
         QStringLiteral("pw"), 0},
        {"authentication without a password", QStringLiteral("proxy.lan"), QStringLiteral("8080"), true,
         QStringLiteral("me"), {}, 0},
        {"password with a line feed", QStringLiteral("proxy.lan"), QStringLiteral("8080"), true,
         QStringLiteral("me"), QStringLiteral("p\nw"), 0},
        {"highest port", QStringLiteral("proxy.lan"), QStringLiteral("65535"), false, {}, {}, 1},
        {"with authentication", QStringLiteral("10.0.0.2"), QStringLiteral("3128"), true, QStringLiteral("me"),
         QStringLiteral("s3cret"), 1},
    };
    for (const Case &c : cases) {
        // A new fixture for each case keeps a file saved by one case from being found by another
        // that expects none.
        PanelFixture fixture;
        ProxyControllerPanel panel(fixture.settingsPath);
        fixture.prepare(panel);
        // With the proxy off the fields are not checked, and the cases that expect a refusal would
        // be saved.
        panel.mProxyEnable->click();
        if (c.auth)
            panel.mProxyAuthEnable->click();
        fill(panel, c.address, c.port, c.user, c.password);
        EXPECT_EQ(panel.SaveSetting(), c.result) << c.name;
        EXPECT_EQ(fixture.stores(), c.result == 1) << c.name;
        if (c.result != 1)
            continue;
        const QVariantMap stored = fixture.stored();
        EXPECT_EQ(stored.value(QStringLiteral("ProxyEnable")).toInt(), 1);
        EXPECT_EQ(stored.value(QStringLiteral("ProxyAuthEnable")).toInt(), c.auth ? 1 : 0);
        EXPECT_EQ(stored.value(QStringLiteral("ProxyAddress")).toString(), c.address);
        EXPECT_EQ(stored.value(QStringLiteral("ProxyPort")).toString(), c.port);
        const ProxyController reader = ProxyController::initWithProxyDetailsFilePath(fixture.settingsPath);
        // Reading through ProxyController gives the password back as it was typed. With
        // authentication off it comes back empty.
        EXPECT_EQ(reader.proxyData().password(), c.auth ? c.password : QString(""));
        // The file must not hold the password as typed. A case without a password compares with
        // "x", because an empty text would equal an entry that is absent or empty.
        EXPECT_NE(stored.value(QStringLiteral("ProxyPassword")).toString(), c.password.isEmpty() ? "x" : c.password);
    }
}

TEST(ProxyPanels, AFailedSaveKeepsThePreviousFile)
{
    PanelFixture fixture;
    ProxyControllerPanel panel(fixture.settingsPath);
    fixture.prepare(panel);
    panel.mProxyEnable->click();
    fill(panel, QStringLiteral("proxy.lan"), QStringLiteral("8080"));
    ASSERT_EQ(panel.SaveSetting(), 1);
    // 99999 is above 65535, so this save is refused after a good one. The new address is valid by
    // itself but must not reach the file either.
    fill(panel, QStringLiteral("other.lan"), QStringLiteral("99999"));
    EXPECT_EQ(panel.SaveSetting(), 0);
    EXPECT_EQ(fixture.stored().value(QStringLiteral("ProxyAddress")).toString(), QStringLiteral("proxy.lan"));

    // Without the scratch file of the current choice nothing is saved.
    QFile::remove(ProxyController::scratchFilePath());
    // The port is still out of range here, so getting -1 and not 0 shows that the scratch file is
    // looked for before the fields are judged.
    EXPECT_EQ(panel.SaveSetting(), -1);
}

TEST(ProxyPanels, SwitchingTheProxyOffDisablesAndClearsAuthentication)
{
    PanelFixture fixture;
    ProxyControllerPanel panel(fixture.settingsPath);
    fixture.prepare(panel);
    // The address field and the button that copies the system's proxy depend on the proxy box
    // alone. The user name needs the authentication box as well.
    EXPECT_FALSE(panel.mProxyAddress->isEnabled());
    EXPECT_FALSE(panel.getProxySettingsButton->isEnabled());
    panel.mProxyEnable->click();
    EXPECT_TRUE(panel.mProxyAddress->isEnabled());
    EXPECT_TRUE(panel.mProxyAuthEnable->isEnabled());
    EXPECT_FALSE(panel.mProxyUserName->isEnabled());
    panel.mProxyAuthEnable->click();
    EXPECT_TRUE(panel.mProxyUserName->isEnabled());
    // Both clicks are already in the scratch file, as the text "1" and without any field values. A
    // click that did not get there would be lost to SaveSetting.
    EXPECT_EQ(platform::PropertyList::readDictionary(ProxyController::scratchFilePath()),
              (QVariantMap{{QStringLiteral("ProxyEnable"), QStringLiteral("1")},
                           {QStringLiteral("ProxyAuthEnable"), QStringLiteral("1")}}));
    // Authentication is still ticked at this point. Switching the proxy off has to untick it too,
    // not just disable its fields.
    panel.mProxyEnable->click();
    EXPECT_FALSE(panel.mProxyAuthEnable->isChecked());
    EXPECT_FALSE(panel.mProxyUserName->isEnabled());
    EXPECT_FALSE(panel.mProxyAddress->isEnabled());

    // Off needs no fields and saves the choice alone.
    EXPECT_EQ(panel.SaveSetting(), 1);
    EXPECT_EQ(fixture.stored().value(QStringLiteral("ProxyEnable")).toInt(), 0);
    EXPECT_FALSE(fixture.stored().contains(QStringLiteral("ProxyAddress")));
}

TEST(ProxyPanels, LoadingFillsThePanelFromTheSettingsFile)
{
    PanelFixture fixture;
    // One switch is stored as text and the other as a number, and the load must accept both forms.
    // The password goes in encrypted, as a save leaves it.
    ASSERT_TRUE(platform::PropertyList::write(
        fixture.settingsPath,
        QVariantMap{{QStringLiteral("ProxyEnable"), QStringLiteral("1")},
                    {QStringLiteral("ProxyAuthEnable"), 1},
                    {QStringLiteral("ProxyAddress"), QStringLiteral("proxy.lan")},
                    {QStringLiteral("ProxyPort"), QStringLiteral("3128")},
                    {QStringLiteral("ProxyUserName"), QStringLiteral("me")},
                    {QStringLiteral("ProxyPassword"), TextExtensions::encryptedString(QStringLiteral("s3cret"))}}));
    ProxyControllerPanel panel(fixture.settingsPath);
    fixture.prepare(panel);
    EXPECT_TRUE(panel.mProxyEnable->isChecked());
    EXPECT_TRUE(panel.mProxyAuthEnable->isChecked());
    EXPECT_EQ(panel.mProxyAddress->text(), QStringLiteral("proxy.lan"));
    EXPECT_EQ(panel.mProxyPort->text(), QStringLiteral("3128"));
    EXPECT_EQ(panel.mProxyUserName->text(), QStringLiteral("me"));
    EXPECT_EQ(panel.mProxyPassword->text(), QStringLiteral("s3cret"));
    EXPECT_TRUE(panel.mProxyUserName->isEnabled());

    // The three-way panel reads the same file: a stored ProxyEnable of 1 selects its button with
    // the id 1.
    OVProxyController choice(fixture.settingsPath);
    fixture.prepare(choice);
    choice.loadProxySettings();
    EXPECT_EQ(choice.mProxyEnable->checkedId(), 1);
    EXPECT_EQ(choice.mProxyPassword->text(), QStringLiteral("s3cret"));
}

TEST(ProxyPanels, CopyingTheSystemProxy)
{
    {
        PanelFixture fixture;
        ProxyControllerPanel panel(fixture.settingsPath);
        // With both proxies switched on, the HTTPS one is taken. Copying also ticks the proxy box,
        // which nobody clicked here.
        fixture.prepare(panel, systemProxies(QStringLiteral("secure.lan"), QStringLiteral("443"),
                                             QStringLiteral("plain.lan"), QStringLiteral("80")));
        panel.GetProxySetting();
        EXPECT_EQ(panel.mProxyAddress->text(), QStringLiteral("secure.lan"));
        EXPECT_EQ(panel.mProxyPort->text(), QStringLiteral("443"));
        EXPECT_TRUE(panel.mProxyEnable->isChecked());
        EXPECT_TRUE(fixture.alerts.empty());
    }
    {
        PanelFixture fixture;
        ProxyControllerPanel panel(fixture.settingsPath);
        // HTTPS is switched off, so the HTTP proxy is taken instead.
        fixture.prepare(panel, systemProxies(QString(), QString(), QStringLiteral("plain.lan"), QStringLiteral("80")));
        panel.GetProxySetting();
        EXPECT_EQ(panel.mProxyAddress->text(), QStringLiteral("plain.lan"));
    }
    {
        PanelFixture fixture;
        // The alert below takes its title from this key.
        fixture.env.setKey(QStringLiteral("ApplicationFullName"), QStringLiteral("Orvane Backup"));
        ProxyControllerPanel panel(fixture.settingsPath);
        // The system answers, with both proxies off. That empties the typed address and unticks
        // the box, whereas a missing answer, tested further down, keeps the address.
        fixture.prepare(panel, systemProxies({}, {}, {}, {}));
        panel.mProxyEnable->click();
        fill(panel, QStringLiteral("typed.lan"), QStringLiteral("1"));
        panel.GetProxySetting();
        // Ends the test on a wrong count, because the next lines index the first alert.
        ASSERT_EQ(fixture.alerts.size(), 1u);
        EXPECT_EQ(fixture.alerts[0].first, QStringLiteral("Internet proxy settings are currently disabled."));
        EXPECT_EQ(fixture.alerts[0].second, QStringLiteral("Orvane Backup"));
        EXPECT_TRUE(panel.mProxyAddress->text().isEmpty());
        EXPECT_FALSE(panel.mProxyEnable->isChecked());
    }
    {
        // No answer from the system leaves the panel as it is.
        PanelFixture fixture;
        ProxyControllerPanel panel(fixture.settingsPath);
        fixture.prepare(panel, std::nullopt);
        fill(panel, QStringLiteral("typed.lan"), QStringLiteral("1"));
        panel.GetProxySetting();
        EXPECT_EQ(panel.mProxyAddress->text(), QStringLiteral("typed.lan"));
        EXPECT_TRUE(fixture.alerts.empty());
    }
}

// The ids of the buttons are also the stored values of ProxyEnable: 0 for no proxy, 1 for a manual
// one and 2 for the system's.
TEST(ProxyPanels, ThreeWayChoiceSavesOnEveryChange)
{
    PanelFixture fixture;
    OVProxyController panel(fixture.settingsPath);
    fixture.prepare(panel, systemProxies(QStringLiteral("secure.lan"), QStringLiteral("8443"), {}, {}));

    // Manual with empty fields: nothing can be saved yet.
    panel.mProxyEnable->button(1)->click();
    EXPECT_FALSE(fixture.stores());
    EXPECT_TRUE(panel.mProxyAddress->isEnabled());
    // The fields have to be filled before the click on the authentication box, as that click
    // triggers the save and empty fields would be refused again.
    fill(panel, QStringLiteral("proxy.lan"), QStringLiteral("3128"), QStringLiteral("me"), QStringLiteral("pw"));
    panel.mProxyAuthEnable->click();
    EXPECT_EQ(fixture.stored().value(QStringLiteral("ProxyEnable")).toInt(), 1);
    EXPECT_EQ(fixture.stored().value(QStringLiteral("ProxyAuthEnable")).toInt(), 1);
    EXPECT_EQ(fixture.stored().value(QStringLiteral("ProxyUserName")).toString(), QStringLiteral("me"));

    // The system's proxy is copied and saved with mode 2.
    panel.mProxyEnable->button(2)->click();
    EXPECT_EQ(fixture.stored().value(QStringLiteral("ProxyEnable")).toInt(), 2);
    EXPECT_EQ(fixture.stored().value(QStringLiteral("ProxyAddress")).toString(), QStringLiteral("secure.lan"));
    EXPECT_EQ(fixture.stored().value(QStringLiteral("ProxyPort")).toString(), QStringLiteral("8443"));

    // No proxy empties the fields and saves the choice alone.
    panel.mProxyEnable->button(0)->click();
    EXPECT_TRUE(panel.mProxyAddress->text().isEmpty());
    EXPECT_FALSE(panel.mProxyAuthEnable->isChecked());
    EXPECT_FALSE(panel.mProxyAddress->isEnabled());
    // Compares the whole dictionary, so the address, port and login saved by the earlier modes
    // must be gone from the file and not just emptied.
    EXPECT_EQ(fixture.stored(), (QVariantMap{{QStringLiteral("ProxyEnable"), 0}, {QStringLiteral("ProxyAuthEnable"), 0}}));
}

TEST(ProxyPanels, ThreeWayChoiceFallsBackToNoProxyWithoutASystemProxy)
{
    PanelFixture fixture;
    OVProxyController panel(fixture.settingsPath);
    fixture.prepare(panel, systemProxies({}, {}, {}, {}));
    panel.mProxyEnable->button(2)->click();
    EXPECT_EQ(fixture.alerts.size(), 1u);
    // The choice is looked at after pending events have run, so a panel may go back to the first
    // button through a queued call.
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.mProxyEnable->checkedId(), 0);
    // The file follows the choice in force after the fallback: 0, and not the 2 that was clicked.
    EXPECT_EQ(fixture.stored().value(QStringLiteral("ProxyEnable")).toInt(), 0);
}

// A keyboard or a screen reader changes a box or a choice through its
// toggle action, which sends no click: the panels keep it all the same.
TEST(ProxyPanels, TheBoxesKeepAScreenReadersToggle)
{
    // Runs the toggle action of the button's accessible interface. A failed ASSERT_TRUE leaves
    // only this lambda, and the calling test goes on with its next check.
    const auto toggle = [](QAbstractButton *button) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(button);
        ASSERT_TRUE(face && face->actionInterface());
        face->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    };
    {
        PanelFixture fixture;
        ProxyControllerPanel panel(fixture.settingsPath);
        fixture.prepare(panel);
        toggle(panel.mProxyEnable);
        EXPECT_TRUE(panel.mProxyAddress->isEnabled());
        toggle(panel.mProxyAuthEnable);
        EXPECT_TRUE(panel.mProxyUserName->isEnabled());
        // The scratch file must look just as it does after two clicks, or the SaveSetting below
        // would work with an outdated choice.
        EXPECT_EQ(platform::PropertyList::readDictionary(ProxyController::scratchFilePath()),
                  (QVariantMap{{QStringLiteral("ProxyEnable"), QStringLiteral("1")},
                               {QStringLiteral("ProxyAuthEnable"), QStringLiteral("1")}}));
        fill(panel, QStringLiteral("proxy.lan"), QStringLiteral("3128"), QStringLiteral("me"), QStringLiteral("pw"));
        EXPECT_EQ(panel.SaveSetting(), 1);
        EXPECT_EQ(fixture.stored().value(QStringLiteral("ProxyEnable")).toInt(), 1);
        EXPECT_EQ(fixture.stored().value(QStringLiteral("ProxyAuthEnable")).toInt(), 1);
    }
    {
        PanelFixture fixture;
        OVProxyController panel(fixture.settingsPath);
        fixture.prepare(panel);
        toggle(panel.mProxyEnable->button(1));
        EXPECT_TRUE(panel.mProxyAddress->isEnabled());
        // Selecting the manual proxy came with empty fields, so there was nothing valid to save.
        // The toggle after this line is the change that writes the file.
        fill(panel, QStringLiteral("proxy.lan"), QStringLiteral("3128"), QStringLiteral("me"), QStringLiteral("pw"));
        toggle(panel.mProxyAuthEnable);
        EXPECT_EQ(fixture.stored().value(QStringLiteral("ProxyEnable")).toInt(), 1);
        EXPECT_EQ(fixture.stored().value(QStringLiteral("ProxyAuthEnable")).toInt(), 1);
        toggle(panel.mProxyEnable->button(0));
        EXPECT_EQ(fixture.stored(), (QVariantMap{{QStringLiteral("ProxyEnable"), 0}, {QStringLiteral("ProxyAuthEnable"), 0}}));
    }
}

TEST(ProxyPanels, HelpPageFollowsTheApplicationName)
{
    struct Case {
        QString application;
        QString page;
    };
    // The two names begin with the same word but lead to different help folders, so matching the
    // beginning of the name would not be enough.
    const Case cases[] = {
        {QStringLiteral("Orvane"), QStringLiteral("/OrvaneHelp/html/proxy.htm")},
        {QStringLiteral("Orvane Backup"), QStringLiteral("/HalcoveHelp/pages/proxy.htm")},
    };
    for (const Case &c : cases) {
        PanelFixture fixture;
        fixture.env.setKey(QStringLiteral("ApplicationFullName"), c.application);
        ProxyControllerPanel panel(fixture.settingsPath);
        fixture.prepare(panel);
        QUrl opened;
        // Takes the place of the opener set by prepare and keeps the page's URL, so that no viewer
        // starts.
        panel.setHelpOpener([&opened](const QUrl &page) {
            opened = page;
            return true;
        });
        panel.mHelpButton->click();
        // Checked separately because toLocalFile gives an empty string for a URL that is not a
        // local file.
        EXPECT_TRUE(opened.isLocalFile());
        EXPECT_EQ(opened.toLocalFile(), fixture.env.resourcesDir() + c.page);
    }
}

TEST(ProxyPanels, DefaultPathOfTheThreeWayPanel)
{
    TestEnvironment env;
    // Two parts of this template get filled in: the tilde becomes the home folder and %@ the file
    // name setting.plist.
    env.setKey(QStringLiteral("ProxySettingFilePath"), QStringLiteral("~/.orvane/%@"));
    EXPECT_EQ(OVProxyController::defaultSettingsPath(), env.home() + QStringLiteral("/.orvane/setting.plist"));
}

TEST(ProxyPanelRules, FieldChecks)
{
    // 1 and 65535 are the two ends of the accepted range; the list below has their outer
    // neighbours, 0 and 65536.
    EXPECT_TRUE(ProxyPanelRules::isValidPort(QStringLiteral("1")));
    EXPECT_TRUE(ProxyPanelRules::isValidPort(QStringLiteral("65535")));
    // A port is made of ASCII digits only. A sign or a blank is refused, and so is the last entry,
    // an Arabic-Indic three, which Unicode also counts as a digit; fromUtf8 brings it through
    // unharmed.
    for (const char *port : {"", "0", "65536", "-1", "+80", "8 0", "123456", "٣"})
        EXPECT_FALSE(ProxyPanelRules::isValidPort(QString::fromUtf8(port))) << port;
    EXPECT_TRUE(ProxyPanelRules::isValidAddress(QStringLiteral("10.0.0.1")));
    EXPECT_TRUE(ProxyPanelRules::isValidAddress(QStringLiteral("proxy.example.lan")));
    // The field takes a bare host. Blanks and tabs are refused, and so are the at sign and the
    // slashes that would bring in credentials or a path.
    for (const char *address : {"", "a b", "a@b", "a/b", "a\\b", "a\tb"})
        EXPECT_FALSE(ProxyPanelRules::isValidAddress(QString::fromUtf8(address))) << address;
    // No proxy chosen: nothing to check.
    ProxyFields malformed;
    malformed.address = QStringLiteral("a b");
    malformed.port = QStringLiteral("0");
    // Mode 0 accepts the very address and port that mode 1 refuses, so leftovers in the fields do
    // not stand in the way of choosing no proxy.
    EXPECT_TRUE(ProxyPanelRules::fieldsAreWellFormed(0, malformed));
    EXPECT_FALSE(ProxyPanelRules::fieldsAreWellFormed(1, malformed));
}
