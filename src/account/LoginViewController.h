#pragma once

#include "account/LoginValidatorDelegateProtocol.h"
#include "shell/OVViewController.h"

#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QUrl>

#include <functional>

class LoginValidator;
class OVMainController;
class OVMainWindow;
class QTimer;

// The sign-in controller: owns the sign-in views and the sign-in engine,
// turns the form into requests and the engine's outcomes into the account
// details, the failure display and the lockout.
class LoginViewController : public OVViewController, public LoginValidatorDelegateProtocol {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;
    using PageOpener = std::function<void(const QUrl &page)>;

    static constexpr int kLockoutSeconds = 600;
    static constexpr int kFailuresBeforeLockout = 11;
    static constexpr int kMaxFieldLength = 255;

    explicit LoginViewController(QObject *parent = nullptr);
    ~LoginViewController() override;

    virtual void initializers() {}
    void setDelegate(OVMainController *delegate);
    OVMainController *delegate() const;
    void setMainWindow(OVMainWindow *window);
    LoginValidator *mValidator() const { return mValidatorObj; }

    // Tests give their own time and their own browser.
    void setClock(Clock clock) { mClock = std::move(clock); }
    void setPageOpener(PageOpener opener) { mPageOpener = std::move(opener); }

    // --- The form ---

    // sender: a button (fromButton), nothing, or {"username", "password", "loginType"}.
    void performLogin(const QVariantMap &sender = {}, bool fromButton = false);
    bool shouldAllowLoginForUser(const QString &userName);
    void enableLogin(const QString &userName);
    bool isUserExists(const QString &userName);
    virtual void autoLogin();
    void firstTimeLogin();
    virtual bool isFirstTimeLogin() const { return mIsFirstTimeLogin; }
    void disableUIForLogin();
    virtual void enableUIForLogin();
    void updateUI();
    void updateUIForSSOLogin();
    void forgotPasswordHandling();
    void signupForm();
    // Whether a release of the name's lockout is waiting.
    bool isReleaseScheduledFor(const QString &userName) const;
    QDateTime releaseTimeFor(const QString &userName) const;

    // --- Outcomes of the sign-in engine ---

    void userValidationDidStart() override {}
    void handleUIPostLoginScript() override;
    bool isGoogleSignedUser() override { return mIsLoginThroughGoogle; }
    void loginFoundAssociatedAccountsForEmail(const QStringList &accounts, const QString &email) override;
    void loginValidationFailedWithError(const QString &message) override;
    void loginValidationSuccessful(const QVariantMap &reply) override;
    void setIsPerformLoginDone(bool done) override { mIsPerformLoginDone = done; }
    void setUserDetailsForVerificationCode(const QVariantMap &details) override { mUserDetailsForVerifyCode = details; }
    void loginPostCodeVerification() override;

    // --- Success ---

    void writeEncTypeForUser(const QString &type, const QString &userName);
    QString currentHalcoveUserAtServer() const;
    QVariantMap loggedInUserDetails() const { return mUserDetails; }
    QVariantMap loggedInAccountDetails() const { return mAccountDetails; }
    QString currentUserLogedIn() const { return mCurrentUserLogedIn; }
    void setMIsDiffUserLogin(bool value) { mIsDiffUserLogin = value; }
    void setMLastLoggedInUser(const QString &name) { mLastLoggedInUser = name; }

    // --- State ---

    virtual bool isAutoLogin() const { return mIsAutoLogin; }
    void setIsAutoLogin(bool value) { mIsAutoLogin = value; }
    quint64 mPasswordMismatchCount() const { return mMismatchCount; }
    void setMPasswordMismatchCount(quint64 value) { mMismatchCount = value; }
    bool isLoginThroughGoogle() const { return mIsLoginThroughGoogle; }
    void setIsLoginThroughGoogle(bool value) { mIsLoginThroughGoogle = value; }
    bool shouldDisplayError() const { return mShouldDisplayError; }
    bool isThinClient() const { return mIsThinClient; }
    bool isDisconnected() const { return mIsDisconnected; }
    void setIsDisconnected(bool value) { mIsDisconnected = value; }
    void setIsSSOUser(bool value);
    bool isSSOUser() const { return mIsSSOUser; }
    bool shouldShowLoginWindow() const { return mShouldShowLoginWindow; }
    void setShouldShowLoginWindow(bool value) { mShouldShowLoginWindow = value; }

    virtual void setErrorTextOnMachineDeleteForUser(const QString &text, const QString &user);
    QString errorText() const { return mErrorText; }
    virtual void updateUserTextfield(const QString &userName);
    QString userTextfieldValue() const;

    // Asked by the main controller around and after a sign-in.
    virtual bool mIsOfflineLogin() const { return mOfflineLogin; }
    virtual void blockProfile() {}
    virtual void setEncryptionFailedFromCLU(bool value) { Q_UNUSED(value); }
    virtual void setIsMachineDeletedFromWeb(bool value) { Q_UNUSED(value); }
    virtual void showLoginAsDifferentUserButton(bool thinClient) { Q_UNUSED(thinClient); }

    // The normal and the single-sign-on sign-in views.
    QWidget *mNewLoginView();
    QWidget *mNewSSOLoginView();

    // Controls of the form (made with the views).
    QLineEdit *mUserNameTextField() { return field(mUserField); }
    QLineEdit *mSecureTextField() { return field(mPasswordField); }
    QCheckBox *mRememberMeCheckBox() const { return mRememberMe; }
    QPushButton *mLoginButton() const { return mLoginBtn; }
    QLabel *mErrorLabel() const { return mError; }
    QLabel *alertMessageForInvalidLogin() const { return mStatusLine; }
    QPushButton *mLoginAsDiffUserButton() const { return mDiffUserBtn; }
    QPushButton *ForGotPassword() const { return mForgotBtn; }
    QPushButton *mNewOrvaneUserButton() const { return mSignUpBtn; }
    QLineEdit *ssoUserNameTextField() { return field(mSSOUserField); }
    QPushButton *ssoLoginBtn() const { return mSSOLoginBtn; }
    QCheckBox *ssoRememberMe() const { return mSSORememberMe; }
    QLabel *ssoErrorLabel() const { return mSSOError; }

    // --- Calls into the account set-up, devices, key entry, windows ---

    virtual void setUserNameAndPass(const QString &userName, const QString &password)
    {
        Q_UNUSED(userName);
        Q_UNUSED(password);
    }
    virtual void displayFloatingWindow() {}
    virtual void DisconnectAccount() {}
    virtual void resetLoginWindowIfComputerIsAdopted(const QString &notice) { Q_UNUSED(notice); }
    virtual void showSSOLoginView(bool show) { Q_UNUSED(show); }
    virtual void showSSOLoginFailedMessage() {}
    virtual void configure2FAdminSignInText(const QString &text);
    virtual void setEncryptionAcceptanceView() {}
    virtual void showConfigurationView(bool privateKeyOnly) { Q_UNUSED(privateKeyOnly); }
    virtual void cleanOldUserDetailsAsNewUserLogginIn(const QString &userName) { Q_UNUSED(userName); }
    virtual void checkForDevicesAndShowAdoptWindowIsLoginTime(bool loginTime) { Q_UNUSED(loginTime); }
    virtual void openPreferences() {}
    virtual void closeDisconnectWindow() {}
    virtual void hideFloatingWindow() {}
    // The Wi-Fi backup device's set-up takes over a failure when this
    // computer sits behind it without internet access.
    virtual bool wifiDeviceTakesOverFailure() { return false; }

private:
    QWidget *buildForm(const QString &name, bool withPassword);
    static QLineEdit *field(const QPointer<QLineEdit> &pointer) { return pointer.data(); }
    QDateTime now() const;
    void openPage(const QString &path);
    QString webSiteHost() const;

    // Success steps.
    void fillStorageDetails(const QVariantMap &reply);
    void fillLegacyDetails(const QVariantMap &reply);
    void fillAccountDetails(const QVariantMap &reply, bool storage);
    void setDedupState(const QVariantMap &reply);
    bool decideEncryptionKey(const QVariantMap &reply);
    void writeJspServer(const QVariantMap &reply);
    void stopEarlierUser(const QString &userName);
    void cleanEarlierUser(const QString &userName);
    int rememberDetailsState() const;
    QString lastAccountName() const;

    // Failure steps.
    void lockOut();
    void showFailureText(const QString &message);
    void showGeneralFailure(const QString &message);
    void applyNameFieldRule();
    void setLabelText(QLabel *label, const QString &text, bool withLinks);
    QString reactivationUser() const;
    QVariantMap readLockoutFile() const;
    void writeLockoutFile(const QVariantMap &entries) const;
    void scheduleRelease(const QString &userName, qint64 afterMs);
    QVariantMap rememberedSignIn() const;

    void onLinkActivated(const QString &link);

    QPointer<OVMainController> mDelegate;
    QPointer<OVMainWindow> mMainWindow;
    LoginValidator *mValidatorObj = nullptr;
    Clock mClock;
    PageOpener mPageOpener;

    QPointer<QWidget> mLoginView;
    QPointer<QWidget> mSSOLoginView;
    QPointer<QLineEdit> mUserField;
    QPointer<QLineEdit> mPasswordField;
    QPointer<QCheckBox> mRememberMe;
    QPointer<QPushButton> mLoginBtn;
    QPointer<QLabel> mError;
    QPointer<QLabel> mStatusLine;
    QPointer<QPushButton> mDiffUserBtn;
    QPointer<QPushButton> mForgotBtn;
    QPointer<QPushButton> mSignUpBtn;
    QPointer<QLineEdit> mSSOUserField;
    QPointer<QPushButton> mSSOLoginBtn;
    QPointer<QCheckBox> mSSORememberMe;
    QPointer<QLabel> mSSOError;

    QMap<QString, QTimer *> mReleaseTimers;
    QVariantMap mUserDetails;
    QVariantMap mAccountDetails;
    QVariantMap mUserDetailsForVerifyCode;
    QString mCurrentUserLogedIn;
    QString mUserType;
    QString mLastLoggedInUser;
    QString mPendingUserName;
    QString mErrorText;
    quint64 mMismatchCount = 0;
    bool mIsZarn = false;
    bool mIsAutoLogin = false;
    bool mIsFirstTimeLogin = false;
    bool mIsLoginThroughGoogle = false;
    bool mIsPerformLoginDone = false;
    bool mOfflineLogin = false;
    bool mIsDiffUserLogin = false;
    bool mShouldDisplayError = false;
    bool mIsThinClient = false;
    bool mIsDisconnected = false;
    bool mIsSSOUser = false;
    bool mShouldShowLoginWindow = false;
    bool mIsAdoptLoginSuccessfullCalledOnce = false;
    bool mIsAdoptInitiatedFromPrivateKeyWindow = false;
};
