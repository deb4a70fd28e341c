#pragma once

#include "foundation/widgets/ProxyPanelBase.h"

class QCheckBox;

// The proxy settings panel with one check box that turns the proxy on. It
// saves the address, port and credentials for a manual proxy only, and only
// when asked to (Save).
class ProxyControllerPanel : public ProxyPanelBase {
    Q_OBJECT
public:
    explicit ProxyControllerPanel(const QString &settingsPath = QString());

    // One process-wide panel, made with the first call's path.
    static ProxyControllerPanel *sharedProxyControllerForPath(const QString &path);

    void EnableProxy();
    // 1 saved, 0 a required field is empty or malformed, -1 no scratch file.
    int SaveSetting();

    QCheckBox *mProxyEnable = nullptr;

protected:
    void buildModeControl(QFormLayout *form) override;
    int modeTag() const override;
    void showModeTag(int tag) override;
    void afterLoad() override;
    void beforeShow() override;
    void systemProxyFound() override;
    void noSystemProxy() override;
    void saveClicked() override;
};
