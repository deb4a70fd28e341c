/*
 * Builds the widgets the proxy panels share and moves values between them, the proxy controller
 * and the system's proxy. loadPanel builds them once, on demand, and the public methods that fill
 * or read the fields call it first. Subclasses supply the mode control and the hooks run while
 * building, showing, looking up the system proxy and saving. The mode and authentication flags go
 * through storeChoice as they change; saveByRule later checks the fields against the stored mode
 * before the controller saves them.
 */
#include "foundation/widgets/ProxyPanelBase.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/rules/ProxyPanelRules.h"
#include "foundation/core/TextExtensions.h"
#include "foundation/widgets/AlertPaneWindowController.h"
#include "foundation/widgets/HCUtilityStyling.h"
#include "platform/MainBundle.h"
#include "platform/PropertyList.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

const QString kEnable = QStringLiteral("ProxyEnable");
const QString kAuthEnable = QStringLiteral("ProxyAuthEnable");

int flagValue(const QVariantMap &map, const QString &key)
{
    // Flags are read through their text, so the number 1 and the text " 1 " both give 1. A missing
    // key or text that is no number gives 0.
    return map.value(key).toString().trimmed().toInt();
}

void showAlert(const QString &message, const QString &title)
{
    AlertPaneWindowController panel(HCLocalizedString(QStringLiteral("OK")));
    panel.displayMessageWithTitleIsModal(message, title, true);
}

} // namespace

ProxyPanelBase::ProxyPanelBase(const QString &settingsPath)
    : mProxyController(ProxyController::initWithProxySettingFilePath(settingsPath))
    , mSystemProxySource(&platform::SystemProxy::current)
    , mAlertPresenter(&showAlert)
    , mHelpOpener([](const QUrl &page) { return QDesktopServices::openUrl(page); })
{
}

ProxyPanelBase::~ProxyPanelBase()
{
    // The window has no parent widget, so nothing in Qt's ownership deletes it. Its child widgets
    // go with it, and the pointer is null if the panel was never built.
    delete mProxySetting;
}

void ProxyPanelBase::loadPanel()
{
    if (isNibLoaded)
        return;
    // Runs before there is a widget, so an override must not touch the fields.
    beforeFirstLoad();
    mProxySetting = new QWidget(nullptr, Qt::Window);
    mProxySetting->setObjectName(QStringLiteral("Proxy"));
    mProxySetting->setWindowTitle(ProxyController::applicationName());
    HCUtilityStyling::applyPanelAppearance(mProxySetting);

    backgroundImageView = new QLabel(mProxySetting);
    backgroundImageView->setScaledContents(true);
    backgroundImageView->lower();

    auto *outer = new QVBoxLayout(mProxySetting);
    auto *form = new QFormLayout;
    // Built first to take the top row. The field pointers are still null and isNibLoaded is false,
    // so a mode handler fired from inside this call would enter loadPanel again.
    buildModeControl(form);
    mProxyAddress = new QLineEdit(mProxySetting);
    mProxyPort = new QLineEdit(mProxySetting);
    // Five characters are enough for the highest port, 65535. This limits the length only: 99999
    // can still be typed.
    mProxyPort->setMaxLength(5);
    mProxyAuthEnable = new QCheckBox(QStringLiteral("Proxy server requires a user name and password"), mProxySetting);
    mProxyUserName = new QLineEdit(mProxySetting);
    mProxyPassword = new QLineEdit(mProxySetting);
    mProxyPassword->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Address:"), mProxyAddress);
    form->addRow(QStringLiteral("Port:"), mProxyPort);
    form->addRow(QString(), mProxyAuthEnable);
    form->addRow(QStringLiteral("User name:"), mProxyUserName);
    form->addRow(QStringLiteral("Password:"), mProxyPassword);
    outer->addLayout(form);

    auto *buttons = new QHBoxLayout;
    mHelpButton = new QPushButton(QStringLiteral("?"), mProxySetting);
    getProxySettingsButton = new QPushButton(QStringLiteral("Use System Proxy"), mProxySetting);
    mCancelButton = new QPushButton(QStringLiteral("Cancel"), mProxySetting);
    mSaveButton = new QPushButton(QStringLiteral("Save"), mProxySetting);
    mSaveButton->setDefault(true);
    buttons->addWidget(mHelpButton);
    buttons->addWidget(getProxySettingsButton);
    buttons->addStretch();
    buttons->addWidget(mCancelButton);
    buttons->addWidget(mSaveButton);
    outer->addLayout(buttons);

    // The box's state, as for the mode: set by the panel with its signals held.
    connect(mProxyAuthEnable, &QCheckBox::toggled, this, [this] { authBoxClicked(); });
    connect(getProxySettingsButton, &QPushButton::clicked, this, [this] { GetProxySetting(); });
    connect(mCancelButton, &QPushButton::clicked, this, [this] { Cancel(); });
    connect(mSaveButton, &QPushButton::clicked, this, [this] { saveClicked(); });
    connect(mHelpButton, &QPushButton::clicked, this, [this] { launchProxyHelp(); });

    // Set before afterLoad, whose override may call loadProxySettings and through it loadPanel.
    // With the flag still false, that would build the panel again and again.
    isNibLoaded = true;
    afterLoad();
}

void ProxyPanelBase::show()
{
    loadPanel();
    beforeShow();
    mProxySetting->show();
    mProxySetting->raise();
    mProxySetting->activateWindow();
    // Each show reads the settings anew, so saved values replace edits left over from the last
    // time.
    loadProxySettings();
}

void ProxyPanelBase::loadProxySettings()
{
    loadPanel();
    const QVariantMap settings = mProxyController.ProxySetting();
    // A missing key leaves the control as it is, so a panel without saved settings keeps its
    // built-in default.
    if (settings.contains(kEnable))
        showModeTag(flagValue(settings, kEnable));
    if (settings.contains(kAuthEnable)) {
        // Without the blocker, showing the saved state would count as a user's change and run
        // authBoxClicked, which in one panel saves at once.
        const QSignalBlocker showing(mProxyAuthEnable);
        mProxyAuthEnable->setChecked(flagValue(settings, kAuthEnable) != 0);
    }

    // Taken from the control after it was set, so it also holds when the settings have no mode.
    // Modes 1 and 2 both leave address and port editable.
    const bool proxyOn = modeTag() != 0;
    enableCredentialFields(proxyOn && mProxyAuthEnable->isChecked());
    mProxyAddress->setEnabled(proxyOn);
    mProxyPort->setEnabled(proxyOn);
    getProxySettingsButton->setEnabled(proxyOn);

    // Empty settings still get the enabled states above; only the texts are left alone.
    if (settings.isEmpty())
        return;
    const QString address = QStringLiteral("ProxyAddress");
    const QString port = QStringLiteral("ProxyPort");
    // Address and port are taken as a pair: if one is missing, neither field changes. The
    // credentials below follow the same rule.
    if (settings.contains(address) && settings.contains(port)) {
        mProxyAddress->setText(settings.value(address).toString());
        mProxyPort->setText(settings.value(port).toString());
    }
    const QString userName = QStringLiteral("ProxyUserName");
    const QString password = QStringLiteral("ProxyPassword");
    if (settings.contains(userName) && settings.contains(password)) {
        mProxyUserName->setText(settings.value(userName).toString());
        // The settings hold the password encrypted. The field gets the decrypted text, and
        // currentFields passes that on.
        mProxyPassword->setText(TextExtensions::decryptedString(settings.value(password).toString()));
    }
}

void ProxyPanelBase::EnableProxyAuth()
{
    loadPanel();
    storeChoice(kAuthEnable, mProxyAuthEnable->isChecked() ? 1 : 0);
    mProxyUserName->setFocus();
    enableCredentialFields(mProxyAuthEnable->isChecked());
}

void ProxyPanelBase::GetProxySetting()
{
    loadPanel();
    const std::optional<platform::SystemProxies> proxies = mSystemProxySource ? mSystemProxySource() : std::nullopt;
    // No answer about the system's proxy changes nothing and shows no alert, unlike an answer that
    // has no usable proxy in it.
    if (!proxies)
        return;
    const platform::SystemProxyEntry *found = nullptr;
    // An entry counts only when it is enabled and has a host, and HTTPS goes before HTTP. With
    // HTTPS enabled but its host empty, an enabled HTTP entry with the host "proxy.local" is
    // taken.
    if (proxies->https.enabled && !proxies->https.host.isEmpty())
        found = &proxies->https;
    else if (proxies->http.enabled && !proxies->http.host.isEmpty())
        found = &proxies->http;
    if (found) {
        // The fields are filled before the hook, so an override already finds the new host and
        // port in them.
        mProxyAddress->setText(found->host);
        mProxyPort->setText(found->port);
        systemProxyFound();
        return;
    }
    // With no usable proxy, address and port are emptied and the user is told before the hook lets
    // the panel fall back to no proxy.
    mProxyAddress->setText(QString());
    mProxyPort->setText(QString());
    if (mAlertPresenter)
        mAlertPresenter(HCLocalizedString(QStringLiteral("Internet proxy settings are currently disabled.")),
                        HCLocalizedString(QStringLiteral("ApplicationFullName")));
    noSystemProxy();
}

void ProxyPanelBase::Cancel()
{
    // May be called before the panel was built. Closing does not take back a choice already
    // stored.
    if (mProxySetting)
        mProxySetting->close();
}

bool ProxyPanelBase::launchProxyHelp()
{
    const QString resources = platform::MainBundle::resourcesDir();
    // A missing resources folder is only reported; the page is tried all the same, and the
    // opener's answer is the result.
    if (!QFileInfo(resources).isDir())
        helpBookUnavailable();
    const QString page = ProxyPanelRules::helpPagePath(ProxyController::isOrvaneApplication(), resources);
    return mHelpOpener && mHelpOpener(QUrl::fromLocalFile(page));
}

int ProxyPanelBase::saveByRule(ProxyController::SaveRule rule)
{
    loadPanel();
    const ProxyFields fields = currentFields();
    bool hasChoice = false;
    const QVariantMap choice = platform::PropertyList::readDictionary(ProxyController::scratchFilePath(), &hasChoice);
    // The fields are judged by the mode in the scratch file, not by the control on screen. Without
    // a readable scratch file this check is skipped and the controller's own result is returned.
    if (hasChoice && !ProxyPanelRules::fieldsAreWellFormed(flagValue(choice, kEnable), fields))
        return 0;
    return mProxyController.SaveSetting(fields, rule);
}

ProxyFields ProxyPanelBase::currentFields() const
{
    ProxyFields fields;
    // Spaces around the address and port are dropped, so " 8080" becomes "8080". The user name and
    // password are taken exactly as typed, since a space may belong to them.
    fields.address = mProxyAddress->text().trimmed();
    fields.port = mProxyPort->text().trimmed();
    fields.userName = mProxyUserName->text();
    fields.password = mProxyPassword->text();
    fields.authEnabled = mProxyAuthEnable->isChecked();
    return fields;
}

void ProxyPanelBase::storeChoice(const QString &key, int value)
{
    mProxyController.setChoice(key, value);
}

void ProxyPanelBase::enableProxyFields(bool proxyOn)
{
    mProxyAddress->setEnabled(proxyOn);
    mProxyPort->setEnabled(proxyOn);
    mProxyAuthEnable->setEnabled(proxyOn);
}

void ProxyPanelBase::enableCredentialFields(bool enabled)
{
    // Kept apart from enableProxyFields because these two depend on the authentication box as well
    // as on the mode; callers combine both conditions.
    mProxyUserName->setEnabled(enabled);
    mProxyPassword->setEnabled(enabled);
}

void ProxyPanelBase::clearProxyFields()
{
    mProxyUserName->clear();
    mProxyPassword->clear();
    mProxyAddress->clear();
    mProxyPort->clear();
}

void ProxyPanelBase::clearAuthentication()
{
    // With the signals held, authBoxClicked does not run, so the 0 has to be stored here by hand
    // and no save is set off midway.
    const QSignalBlocker clearing(mProxyAuthEnable);
    mProxyAuthEnable->setChecked(false);
    storeChoice(kAuthEnable, 0);
}
