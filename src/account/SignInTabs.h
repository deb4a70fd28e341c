#pragma once

class QLineEdit;
class QPushButton;
class QString;
class QWidget;

// The parts of the tab area the sign-in shows, hides and fills: the login
// box, the header buttons and the signed-out look of the tab list. The shell
// answers it from its tab view controller.
class SignInTabs {
public:
    virtual ~SignInTabs() = default;

    virtual QWidget *mLoginContainerView() = 0;
    virtual void setLoginContainerContent(QWidget *content) = 0;
    virtual QWidget *loginContainerContent() const = 0;
    virtual QPushButton *mLoginButton() = 0;
    virtual QPushButton *mUpgradeButton() = 0;
    virtual QPushButton *mViewLogsButton() = 0;
    virtual QPushButton *onlineHelp() = 0;
    virtual QPushButton *mShowLoginPanelBtn() = 0;
    virtual QPushButton *mLoginToYourAccountBtn() = 0;
    virtual void setIsLoggedIn(bool value) = 0;
    virtual void setIsExitFromViewLog(bool value) = 0;
    virtual void setNextScheduleString(const QString &text) = 0;
    virtual void onDisconnectDisableNextSch() = 0;
    virtual void setMIsViewLog(bool value) = 0;
    virtual void setIsViewLogFileInRozudaRxist(bool value) = 0;
    virtual void updateSelectedItemFont() = 0;
    virtual void enableCalQuota() = 0;
    virtual void disableCalQuota() = 0;
};
