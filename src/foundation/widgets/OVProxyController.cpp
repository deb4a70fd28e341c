/*
 * Runs a proxy panel whose mode is one of three radio cells, and saves whenever the mode or the
 * authentication box changes. The base class builds the widgets and calls the hooks here. A newly
 * checked cell leads to EnableProxy, which adjusts the fields, stores the choice and then saves.
 * The system mode goes through the base's GetProxySetting, which answers through systemProxyFound
 * or noSystemProxy. showModeTag only displays a mode, without storing or saving it.
 */
#include "foundation/widgets/OVProxyController.h"

#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/core/TextFormat.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

OVProxyController::OVProxyController()
    : OVProxyController(defaultSettingsPath())
{
}

OVProxyController::OVProxyController(const QString &settingsPath)
    : ProxyPanelBase(settingsPath)
{
}

OVProxyController *OVProxyController::sharedProxyControllerForPath(const QString &path)
{
    // The path counts on the first call only; a later call with another path gets the same panel.
    static OVProxyController *shared = new OVProxyController(path);
    return shared;
}

QString OVProxyController::defaultSettingsPath()
{
    return TextFormat::standardizedPath(
        TextFormat::fill(HCLocalizedString(QStringLiteral("ProxySettingFilePath")), {QStringLiteral("setting.plist")}));
}

void OVProxyController::beforeFirstLoad()
{
    HCBackupProgressLogger::progressLogger()->logDaemonTraceFlush(QStringLiteral("Proxy NIB"), true);
}

void OVProxyController::afterLoad()
{
    // The settings view around the panel redraws as soon as a field is edited.
    for (QLineEdit *field : {mProxyAddress, mProxyPort, mProxyUserName, mProxyPassword})
        connect(field, &QLineEdit::textEdited, this, [this, field] { refreshView(field); });
}

void OVProxyController::buildModeControl(QFormLayout *form)
{
    mProxyEnable = new QButtonGroup(mProxySetting);
    auto *cells = new QVBoxLayout;
    const QString titles[] = {QStringLiteral("No proxy"), QStringLiteral("Manual proxy"),
                              QStringLiteral("Use system proxy settings")};
    // The loop index becomes the button id and is the number stored under ProxyEnable, so
    // reordering the titles would change the meaning of saved settings.
    for (int tag = 0; tag < 3; ++tag) {
        auto *cell = new QRadioButton(titles[tag], mProxySetting);
        mProxyEnable->addButton(cell, tag);
        cells->addWidget(cell);
    }
    // Checked before the signal is connected, so that this default does not run EnableProxy in a
    // half-built panel.
    mProxyEnable->button(0)->setChecked(true);
    form->addRow(QString(), cells);
    // The choice's state: a keyboard or a screen reader chooses as a click
    // does. The panel shows a choice itself with the group's signals held.
    connect(mProxyEnable, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        // Moving from one cell to another toggles both; acting only on the checked one gives one
        // save per change.
        if (checked)
            EnableProxy();
    });
}

int OVProxyController::modeTag() const
{
    // checkedId is -1 when no cell is checked, which counts as no proxy.
    return std::max(mProxyEnable->checkedId(), 0);
}

void OVProxyController::showModeTag(int tag)
{
    const QSignalBlocker showing(mProxyEnable);
    // A tag without a cell, such as 7, leaves the current choice standing.
    if (QAbstractButton *cell = mProxyEnable->button(tag))
        cell->setChecked(true);
}

void OVProxyController::EnableProxy()
{
    loadPanel();
    const int tag = modeTag();
    if (tag == 2) {
        GetProxySetting();
    } else {
        if (tag == 0) {
            clearAuthentication();
            clearProxyFields();
        }
        mProxyAddress->setFocus();
        enableProxyFields(tag == 1);
        enableCredentialFields(tag == 1 && mProxyAuthEnable->isChecked());
        getProxySettingsButton->setEnabled(tag == 1);
    }
    refreshView(mProxyEnable->checkedButton());
    // Stored before saving, because saveByRule judges the fields by the ProxyEnable value in the
    // scratch file.
    storeChoice(QStringLiteral("ProxyEnable"), tag);
    SaveSetting();
}

void OVProxyController::EnableProxyAuthAndSave()
{
    EnableProxyAuth();
    refreshView(mProxyAuthEnable);
    SaveSetting();
}

void OVProxyController::SaveSetting()
{
    saveByRule(ProxyController::SaveRule::ManualOrSystem);
}

void OVProxyController::selectFirstMatrixRow()
{
    loadPanel();
    showModeTag(0);
    EnableProxy();
}

void OVProxyController::refreshView(QWidget *view)
{
    if (view && view->window())
        view->window()->update();
}

void OVProxyController::systemProxyFound()
{
    enableProxyFields(true);
}

void OVProxyController::noSystemProxy()
{
    // Waits for the event loop because EnableProxy may still be running for tag 2. Called
    // directly, this would store 0, and the outer EnableProxy would then store 2 over it.
    QTimer::singleShot(0, this, [this] { selectFirstMatrixRow(); });
}

void OVProxyController::saveClicked()
{
    SaveSetting();
}

void OVProxyController::helpBookUnavailable()
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(
        QStringLiteral("Unable to register the help book"), true);
}
