#pragma once

#include "foundation/net/ProxyController.h"
#include "platform/SystemProxy.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QCheckBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// What the two proxy panels share: the address, port and credential fields,
// the authentication box, copying the system's proxy, saving through
// ProxyController and the help page. The panels differ in their mode control
// (a check box, or a choice of none, manual and system) and in how they save.
class ProxyPanelBase : public QObject {
    Q_OBJECT
public:
    using SystemProxySource = std::function<std::optional<platform::SystemProxies>()>;
    using AlertPresenter = std::function<void(const QString &message, const QString &title)>;
    using HelpOpener = std::function<bool(const QUrl &page)>;

    ~ProxyPanelBase() override;

    // Builds the panel once; show() also brings it to the front and fills it.
    void loadPanel();
    void show();
    void loadProxySettings();
    void EnableProxyAuth();
    void GetProxySetting();
    void Cancel();
    // Opens the help page; false when nothing could open it.
    bool launchProxyHelp();

    ProxyController &proxyController() { return mProxyController; }
    QString settingFilePath() const { return mProxyController.settingFilePath(); }

    // Where the system's proxy, the alert and the help page come from; tests
    // replace them.
    void setSystemProxySource(SystemProxySource source) { mSystemProxySource = std::move(source); }
    void setAlertPresenter(AlertPresenter presenter) { mAlertPresenter = std::move(presenter); }
    void setHelpOpener(HelpOpener opener) { mHelpOpener = std::move(opener); }

    // Outlets.
    QLineEdit *mProxyAddress = nullptr;
    QLineEdit *mProxyPort = nullptr;
    QCheckBox *mProxyAuthEnable = nullptr;
    QLineEdit *mProxyUserName = nullptr;
    QLineEdit *mProxyPassword = nullptr;
    QPushButton *getProxySettingsButton = nullptr;
    QPushButton *mSaveButton = nullptr;
    QPushButton *mCancelButton = nullptr;
    QPushButton *mHelpButton = nullptr;
    QWidget *mProxySetting = nullptr;
    QLabel *backgroundImageView = nullptr;
    bool isNibLoaded = false;

protected:
    explicit ProxyPanelBase(const QString &settingsPath);

    virtual void buildModeControl(QFormLayout *form) = 0;
    // 0 no proxy, 1 manual, 2 system (the check box panel: 0 or 1).
    virtual int modeTag() const = 0;
    virtual void showModeTag(int tag) = 0;
    virtual void beforeFirstLoad() {}
    virtual void afterLoad() {}
    virtual void beforeShow() {}
    virtual void systemProxyFound() = 0;
    virtual void noSystemProxy() = 0;
    virtual void saveClicked() = 0;
    virtual void authBoxClicked() { EnableProxyAuth(); }
    virtual void helpBookUnavailable() {}

    // Validates and writes the settings file by the given rule: 1 saved,
    // 0 a field is missing or malformed, -1 no scratch file.
    int saveByRule(ProxyController::SaveRule rule);
    ProxyFields currentFields() const;
    void storeChoice(const QString &key, int value);
    void enableProxyFields(bool proxyOn);
    void enableCredentialFields(bool enabled);
    void clearProxyFields();
    // Unchecks the authentication box and records it in the choice, so that
    // the saved file does not keep authentication on for no proxy.
    void clearAuthentication();

    ProxyController mProxyController;

private:
    SystemProxySource mSystemProxySource;
    AlertPresenter mAlertPresenter;
    HelpOpener mHelpOpener;
};
