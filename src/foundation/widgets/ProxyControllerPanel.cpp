/*
 * Runs the proxy panel that has a single check box for its mode. The base class builds the widgets
 * and calls the hooks here. Toggling the box reaches EnableProxy, which stores the choice and
 * switches the fields, while the Save button goes through SaveSetting. A system proxy lookup ends
 * by ticking or unticking the box and running the same EnableProxy.
 */
#include "foundation/widgets/ProxyControllerPanel.h"

#include "platform/MainBundle.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>

ProxyControllerPanel::ProxyControllerPanel(const QString &settingsPath)
    : ProxyPanelBase(settingsPath)
{
}

ProxyControllerPanel *ProxyControllerPanel::sharedProxyControllerForPath(const QString &path)
{
    static ProxyControllerPanel *shared = new ProxyControllerPanel(path);
    return shared;
}

void ProxyControllerPanel::buildModeControl(QFormLayout *form)
{
    mProxyEnable = new QCheckBox(QStringLiteral("Use a proxy server"), mProxySetting);
    form->addRow(QString(), mProxyEnable);
    // The box's state: a keyboard or a screen reader changes it as a click
    // does. The panel sets the box itself with its signals held.
    connect(mProxyEnable, &QCheckBox::toggled, this, [this] { EnableProxy(); });
}

int ProxyControllerPanel::modeTag() const
{
    return mProxyEnable->isChecked() ? 1 : 0;
}

void ProxyControllerPanel::showModeTag(int tag)
{
    const QSignalBlocker showing(mProxyEnable);
    // A stored 2, the system mode, also shows as ticked. modeTag then reads back 1, and the next
    // EnableProxy stores 1.
    mProxyEnable->setChecked(tag != 0);
}

void ProxyControllerPanel::afterLoad()
{
    // The settings come first, so that the EnableProxy below stores the loaded state of the box
    // and not its unticked start.
    loadProxySettings();
    const QString image = platform::MainBundle::pathForResource(QStringLiteral("OVUserAlertBg"), QStringLiteral("png"));
    if (!image.isEmpty())
        backgroundImageView->setPixmap(QPixmap(image));
    // The label is in no layout, so it gets the panel's size by hand.
    backgroundImageView->resize(mProxySetting->size());
    EnableProxy();
}

void ProxyControllerPanel::beforeShow()
{
    const QString pattern = platform::MainBundle::pathForResource(QStringLiteral("windBG"), QStringLiteral("png"));
    if (pattern.isEmpty())
        return;
    QPalette palette = mProxySetting->palette();
    palette.setBrush(QPalette::Window, QBrush(QPixmap(pattern)));
    mProxySetting->setPalette(palette);
}

void ProxyControllerPanel::EnableProxy()
{
    loadPanel();
    const bool on = mProxyEnable->isChecked();
    storeChoice(QStringLiteral("ProxyEnable"), on ? 1 : 0);
    mProxyAddress->setFocus();
    enableProxyFields(on);
    // Turning the proxy off clears the authentication box but leaves the typed texts, which are
    // there again when the box is ticked.
    if (!on)
        clearAuthentication();
    enableCredentialFields(on && mProxyAuthEnable->isChecked());
    getProxySettingsButton->setEnabled(on);
}

int ProxyControllerPanel::SaveSetting()
{
    return saveByRule(ProxyController::SaveRule::ManualOnly);
}

void ProxyControllerPanel::systemProxyFound()
{
    // The box changes silently, so EnableProxy is called by hand; it also has to run when the box
    // was ticked already and would emit nothing.
    showModeTag(1);
    EnableProxy();
}

void ProxyControllerPanel::noSystemProxy()
{
    showModeTag(0);
    EnableProxy();
}

void ProxyControllerPanel::saveClicked()
{
    // The panel closes only after a successful save; with 0 or -1 it stays open with the entries
    // in place.
    if (SaveSetting() == 1)
        Cancel();
}
