#pragma once

#include "foundation/widgets/ProxyPanelBase.h"

#include <QPointer>

class QButtonGroup;
class QRadioButton;

// The proxy panel of the network settings: a choice of no proxy (tag 0), a
// manual proxy (1) or the system's proxy (2). Every change of the choice or
// of the authentication box is saved at once.
class OVProxyController : public ProxyPanelBase {
    Q_OBJECT
public:
    // The settings path made from "ProxySettingFilePath" and "setting.plist".
    OVProxyController();
    explicit OVProxyController(const QString &settingsPath);

    static OVProxyController *sharedProxyControllerForPath(const QString &path);
    static QString defaultSettingsPath();

    // Reacts to the choice of the selected cell.
    void EnableProxy();
    void EnableProxyAuthAndSave();
    void SaveSetting();
    void selectFirstMatrixRow();
    void refreshView(QWidget *view);

    QObject *mNetworkController() const { return mNetworkControllerRef; }
    void setMNetworkController(QObject *controller) { mNetworkControllerRef = controller; }

    // The radio cells, by tag.
    QButtonGroup *mProxyEnable = nullptr;

protected:
    void buildModeControl(QFormLayout *form) override;
    int modeTag() const override;
    void showModeTag(int tag) override;
    void beforeFirstLoad() override;
    void afterLoad() override;
    void systemProxyFound() override;
    void noSystemProxy() override;
    void saveClicked() override;
    void helpBookUnavailable() override;
    void authBoxClicked() override { EnableProxyAuthAndSave(); }

private:
    QPointer<QObject> mNetworkControllerRef;
};
