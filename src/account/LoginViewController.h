#pragma once

#include "shell/OVViewController.h"

#include <QLineEdit>
#include <QPointer>

class OVMainController;
class OVMainWindow;

// The sign-in controller: owns the sign-in views and runs the sign-in.
class LoginViewController : public OVViewController {
    Q_OBJECT
public:
    explicit LoginViewController(QObject *parent = nullptr);
    ~LoginViewController() override;

    virtual void initializers() {}
    void setDelegate(OVMainController *delegate);
    OVMainController *delegate() const;
    void setMainWindow(OVMainWindow *window);

    // Signs in from remembered details when they allow it.
    virtual void autoLogin() {}
    // Whether the account is signed out (or was never signed in).
    virtual bool isDisconnected() const { return mIsDisconnected; }
    void setIsDisconnected(bool value) { mIsDisconnected = value; }

    void setIsSSOUser(bool value) { mIsSSOUser = value; }
    bool isSSOUser() const { return mIsSSOUser; }
    virtual void setErrorTextOnMachineDeleteForUser(const QString &text, const QString &user);
    QString errorText() const { return mErrorText; }
    virtual void updateUserTextfield(const QString &userName);
    QString userTextfieldValue() const;
    bool shouldShowLoginWindow() const { return mShouldShowLoginWindow; }
    void setShouldShowLoginWindow(bool value) { mShouldShowLoginWindow = value; }

    // Asked by the main controller around and after a sign-in.
    virtual void enableUIForLogin() {}
    virtual bool isAutoLogin() const { return false; }
    virtual bool isFirstTimeLogin() const { return false; }
    virtual bool mIsOfflineLogin() const { return false; }
    virtual void DisconnectAccount() {}
    virtual void resetLoginWindowIfComputerIsAdopted(const QString &) {}
    virtual void blockProfile() {}
    virtual void setEncryptionAcceptanceView() {}
    virtual void setEncryptionFailedFromCLU(bool) {}
    virtual void setIsMachineDeletedFromWeb(bool) {}
    virtual void showLoginAsDifferentUserButton(bool thinClient) { Q_UNUSED(thinClient); }

    // The normal and the single-sign-on sign-in views.
    QWidget *mNewLoginView();
    QWidget *mNewSSOLoginView();

private:
    QWidget *buildForm(const QString &name, bool withPassword);

    QPointer<OVMainController> mDelegate;
    QPointer<OVMainWindow> mMainWindow;
    QPointer<QWidget> mLoginView;
    QPointer<QWidget> mSSOLoginView;
    QPointer<QLineEdit> mUserTextField;
    QPointer<QLineEdit> mSSOUserTextField;
    QString mPendingUserName;
    QString mErrorText;
    bool mIsDisconnected = false;
    bool mIsSSOUser = false;
    bool mShouldShowLoginWindow = false;
};
