#pragma once

#include "account/AccountPanelView.h"
#include "account/LoginValidatorDelegateProtocol.h"
#include "account/OneTimeCodeWindow.h"
#include "account/SSOSignInFormView.h"
#include "account/SignInFormView.h"
#include "account/TwoStepVerificationWindow.h"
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
#include <optional>

class LoginValidator;
class OVMainController;
class OVMainWindow;
class OVWifi;
class QAbstractButton;
class QDialog;
class QTimer;
class TokenPoll;
class VerificationCountdown;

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
    static constexpr int kFloatingWindowHeight = 475;
    // Polls of a browser sign-in before it gives up.
    static constexpr qint64 kMaxPolls = 12;
    using Beep = std::function<void()>;

    explicit LoginViewController(QObject *parent = nullptr);
    ~LoginViewController() override;

    virtual void initializers();
    void setDelegate(OVMainController *delegate);
    OVMainController *delegate() const;
    void setMainWindow(OVMainWindow *window);
    OVMainWindow *mainWindow() const;
    LoginValidator *mValidator() const { return mValidatorObj; }

    // Tests give their own time, browser and Wi-Fi interface.
    void setClock(Clock clock) { mClock = std::move(clock); }
    void setPageOpener(PageOpener opener) { mPageOpener = std::move(opener); }
    void setWifi(OVWifi *wifi);
    void setBeep(Beep beep) { mBeep = std::move(beep); }

    // --- Set-up and themes ---

    void viewWillAppear();
    void themeChanged() override;
    void setupButtons();
    void goToSignupForm();
    void viedoTutorialPressed();
    void toggleBandwithTestButton();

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
    bool isPerformLoginDone() const { return mIsPerformLoginDone; }
    void setUserDetailsForVerificationCode(const QVariantMap &details) override { mUserDetailsForVerifyCode = details; }
    void loginPostCodeVerification() override;

    // Two-step verification: what the engine asks of the windows.
    void updateTitleAndSubTitle(const QString &title, const QString &subTitle) override;
    void showTwoFactorAuthView() override;
    void showTwoFactorOnetimeCodeView() override;
    void showVerificatoinCodeError(const QString &message) override;
    void enable2FAControls() override;
    void setTwoFactorErrorText(const QString &text) override { mTwoFactorErrorText = text; }
    QString twoFactorErrorText() const override { return mTwoFactorErrorText; }

    // --- Two-step verification windows ---

    QDialog *twoSetpVerificationWindow() const;
    QDialog *oneTimeCodeVerificationWindow() const;
    TwoStepVerificationWindow *twoStepWindow() const { return mTwoStepWindow; }
    OneTimeCodeWindow *oneTimeWindow() const { return mOneTimeWindow; }
    VerificationCountdown *twoStepCountdown() const { return mCountdown; }
    bool isTwoStepCountdownRunning() const;
    void verifyTwoFactorAuth();
    void cancelTwoFactorAuth();
    void clickHereToResendAction();
    void resendOnCodeExpiry(bool resendNow);
    void trustThisDeviceAction(bool checked);
    void receiveVerificationCodeByEmailAction();
    void submitOneTimeCode();
    void cancelOneTimeCode();
    void showLoginUIOnCancel();
    bool isTrustThisDeivceEnabled() const;
    void wrongVerificationCode(const QString &message);
    void wrongOneTimeVerificationCode(const QString &message);
    void postClickHereToResend();
    void disable2FAControls();
    void setupTwoFactorComponents();
    void setupTimerExpireUIcomponents();
    // The destination of an e-mailed code as the window shows it.
    static QString maskedEmailDestination(const QString &email);

    // --- Single sign-on ---

    void performSSOLogin();
    void showSSOLoginViewWhenDisconneted();
    void showOrvaneLoginWindow(bool fromButton);
    void updateUIForLoginWindow();
    void setOrvaneLoginWindow();
    void editSSOUserTextFieldButton(bool fromButton);
    void resetSSOLoginFame();
    void formErrorString();
    void loginHelpAction(int tag);
    qint64 retryForSSOLogin() const;
    TokenPoll *ssoLoginTimer() const;
    // The token request's "auth": the name under the single sign-on key.
    static QString ssoAuthParameter(const QString &userName);

    // --- Social sign-in ---

    void performGoogleLogin();
    void performingGoogleLogin();
    qint64 retryForGoogleLogin() const;
    TokenPoll *gmailLoginTimer() const;
    // This computer's identity in the social requests.
    static QString computerIdentityText();

    // --- Success ---

    void writeEncTypeForUser(const QString &type, const QString &userName);
    QString currentHalcoveUserAtServer() const;
    QVariantMap loggedInUserDetails() const { return mUserDetails; }
    QVariantMap loggedInAccountDetails() const { return mAccountDetails; }
    QString currentUserLogedIn() const { return mCurrentUserLogedIn; }
    void setMIsDiffUserLogin(bool value) { mIsDiffUserLogin = value; }
    void setMLastLoggedInUser(const QString &name) { mLastLoggedInUserName = name; }
    // The device step ended well: finishes the sign-in it held back.
    void performLoginOnAdoptSuccessful();
    void setRestartEnumeration(bool value) { mRestartEnumeration = value; }
    void setIsAdoptInitiatedFromPrivateKeyWindow(bool value) { mIsAdoptInitiatedFromPrivateKeyWindow = value; }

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
    bool shouldShowProxySetting() const { return mShouldShowProxySetting; }
    void setShouldShowProxySetting(bool value) { mShouldShowProxySetting = value; }
    bool isSSOLoginBtnPressd() const { return mIsSSOLoginBtnPressd; }
    void setIsSSOLoginBtnPressd(bool value) { mIsSSOLoginBtnPressd = value; }
    bool isCancelTwoFactorAuth() const { return mIsCancelTwoFactorAuth; }
    void setIsCancelTwoFactorAuth(bool value) { mIsCancelTwoFactorAuth = value; }
    QString mLastLoggedInUser() const { return mLastLoggedInUserName; }

    virtual void setErrorTextOnMachineDeleteForUser(const QString &text, const QString &user);
    QString errorText() const { return mErrorText; }
    virtual void updateUserTextfield(const QString &userName);
    QString userTextfieldValue() const;

    // Asked by the main controller around and after a sign-in.
    virtual bool mIsOfflineLogin() const { return mOfflineLogin; }
    virtual void blockProfile() {}
    virtual void setEncryptionFailedFromCLU(bool value) { mEncryptionFailedFromCLU = value; }
    virtual void setIsMachineDeletedFromWeb(bool value) { mIsMachineDeletedFromWeb = value; }
    virtual void showLoginAsDifferentUserButton(bool thinClient) { Q_UNUSED(thinClient); }

    // The normal and the single-sign-on sign-in views of the main window.
    QWidget *mNewLoginView();
    QWidget *mNewSSOLoginView();
    // The Wi-Fi backup device's sign-in and network list views.
    QWidget *mNewWifiLoginView();
    QWidget *mNewAvailableNetworksView();
    // The separate sign-in windows of the thin-client mode.
    QWidget *mLoginWindowThinClient();
    QWidget *mThinClientSSOLoginWindow();
    // The panels below the account button (signed in, signed out).
    AccountPanelView *mDiconnectView() const { return mAccountPanel; }
    AccountPanelView *mViewLogDisconnectView() const { return mSignedOutPanel; }

    // Controls of the forms; the thin-client copies carry "ThinClient".
    SignInFormView *loginForm() const { return mForm; }
    SignInFormView *thinClientLoginForm() const { return mThinForm; }
    SSOSignInFormView *ssoForm() const { return mSSOForm; }
    SSOSignInFormView *thinClientSSOForm() const { return mThinSSOForm; }
    QLineEdit *mUserNameTextField() const;
    QLineEdit *mSecureTextField() const;
    QCheckBox *mRememberMeCheckBox() const;
    QPushButton *mLoginButton() const;
    QLabel *mErrorLabel() const;
    QLabel *alertMessageForInvalidLogin() const;
    QPushButton *mLoginAsDiffUserButton() const;
    QPushButton *ForGotPassword() const;
    QPushButton *mNewOrvaneUserButton() const;
    QPushButton *mPreferencesButton() const;
    QPushButton *ssoLoginBtn() const;
    QLineEdit *ssoUserNameTextField() const;
    QPushButton *ssoLogin() const;
    QPushButton *editButton() const;
    QCheckBox *ssoRememberMe() const;
    QLabel *ssoErrorLabel() const;
    QLineEdit *mThinClientUserNameTextField() const;
    QLineEdit *mThinClientSecureTextField() const;
    QLabel *mThinClientErrorLabel() const;
    QLabel *mThinClientSSOErrorLabel() const;

    // --- Calls into the account set-up, devices, key entry, windows ---

    virtual void setUserNameAndPass(const QString &userName, const QString &password)
    {
        Q_UNUSED(userName);
        Q_UNUSED(password);
    }
    virtual void displayFloatingWindow();
    virtual void showSSOLoginWindow();
    virtual void DisconnectAccount() {}
    virtual void resetLoginWindowIfComputerIsAdopted(const QString &notice) { Q_UNUSED(notice); }
    virtual void showSSOLoginView(bool show);
    virtual void showSSOLoginFailedMessage();
    // Stops this profile's interactive jobs before another account signs in.
    virtual void stopIntractiveProcess() {}
    virtual void configure2FAdminSignInText(const QString &text);
    virtual void setEncryptionAcceptanceView() {}
    virtual void showConfigurationView(bool privateKeyOnly) { Q_UNUSED(privateKeyOnly); }
    virtual void cleanOldUserDetailsAsNewUserLogginIn(const QString &userName) { Q_UNUSED(userName); }
    // The device check of a deduplicated account, which finishes the sign-in.
    virtual void checkForDevicesAndShowAdoptWindowIsLoginTime(bool loginTime);
    virtual void openPreferences() {}
    virtual void closeDisconnectWindow() {}
    virtual void hideFloatingWindow() {}
    // Two-step window appearance, drawn with the windows.
    virtual void setButtonsForVerificationView();
    virtual void setButtonsForOnetimeCodeView();
    virtual void setupReceviveCodeByEmailText();
    // The backup view starts its enumeration again for a new or adopted device.
    virtual void restartBackupEnumeration() {}

    // --- The Wi-Fi backup device behind a failed sign-in ---

    // Whether the service's web site answers a HEAD request with 200.
    virtual bool netconnectivity();
    // The device's sign-in with its factory administrator; true when it
    // accepts. The device set-up provides it.
    virtual bool wifiDefaultAuthentication(const QString &userName, const QString &password)
    {
        Q_UNUSED(userName);
        Q_UNUSED(password);
        return false;
    }
    virtual void scanWifiNetwork() {}

protected:
    QWidget *loadView() override;
    void awakeFromNib();

private:
    void buildViews();
    void wireForm(SignInFormView *form);
    void wireSSOForm(SSOSignInFormView *form);
    SignInFormView *currentForm() const;
    SSOSignInFormView *currentSSOForm() const;
    QList<SignInFormView *> forms() const;
    QList<SSOSignInFormView *> ssoForms() const;
    QList<QLabel *> errorLabels() const;
    void styleFilledButton(QAbstractButton *button, const QString &title, double size, bool resend = false);
    void styleCancelButton(QAbstractButton *button);
    void setLinkTitle(QAbstractButton *button, const QString &title, double size, Qt::Alignment alignment,
                      const QColor &color);
    void assignIcons();
    void setTitlesAtLoad();
    QDateTime now() const;
    void openPage(const QString &path);
    void openURL(const QUrl &page);

    // Two-step windows.
    void buildTwoStepWindows();
    void applyCodeFieldRules(QLineEdit *field);
    void showVerificationWindow(QDialog *window);
    void updateTimer(const QString &remaining);
    void twoStepWindowWillClose(bool codeWindow);

    // The proxy trust gate, asked before each browser sign-in request. It
    // may wait in an event loop: Gone when this controller went meanwhile.
    enum class Gate { Open, Closed, Gone };
    Gate askTrustGate();
    // Hides the messages, sends a new code and restarts the countdown when
    // it went; nothing when this controller went meanwhile.
    std::optional<bool> resendVerificationCode();

    // Browser sign-ins.
    struct SocialAttempt {
        QUrl tokenURL;
        QString auth;
        QString ivText;
    };
    static QString gateRefusedText();
    static QString ssoConnectionFailedText();
    static std::optional<QUrl> usableTokenURL(const QString &text);
    void showSSOErrorLabels();
    void endSSOAttempt(const QString &message);
    void getUserPassWord(const QUrl &tokenURL, qint64 tick);
    bool shownNameIsSSOAccount(const QString &trimmed, QString *user) const;
    bool confirmAccountSwitch();
    void resetFormAfterSocialFailure(const QString &message);
    void getUserPassWordOfGoogleLogin(qint64 tick);
    void stopSocialPoll(bool deleteToken);
    QString webSiteHost() const;
    OVWifi *wifi() const;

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
    void disableSSOControls();
    void closeTwoStepWindowsOnSuccess();
    QString lastAccountName() const;

    // Failure steps.
    void lockOut();
    void restoreFormAfterFailure();
    bool showFailureText(const QString &message);
    void showGeneralFailure(const QString &message);
    void finishFailureDisplay(const QString &message);
    bool isShowingSSOView() const;
    void applyNameFieldRule();
    void offerDifferentUser();
    bool wifiDeviceTakesOverFailure();
    void setLabelText(QLabel *label, const QString &text, bool withLinks);
    void setFailureLabels(const QString &text, bool withLinks, bool thinClientToo);
    QString reactivationUser() const;
    QVariantMap readLockoutFile() const;
    void writeLockoutFile(const QVariantMap &entries) const;
    void scheduleRelease(const QString &userName, qint64 afterMs);
    QVariantMap rememberedSignIn() const;
    bool rememberedSignInIsSSO() const;

    void onLinkActivated(const QString &link);

    QPointer<OVMainController> mDelegate;
    QPointer<OVMainWindow> mMainWindow;
    QPointer<OVWifi> mWifi;
    LoginValidator *mValidatorObj = nullptr;
    Clock mClock;
    PageOpener mPageOpener;

    QPointer<SignInFormView> mForm;
    QPointer<SSOSignInFormView> mSSOForm;
    QPointer<SignInFormView> mThinForm;
    QPointer<SSOSignInFormView> mThinSSOForm;
    QPointer<QWidget> mThinLoginWindow;
    QPointer<QWidget> mThinSSOLoginWindow;
    QPointer<AccountPanelView> mAccountPanel;
    QPointer<AccountPanelView> mSignedOutPanel;
    QPointer<QWidget> mWifiLoginView;
    QPointer<QWidget> mAvailableNetworksView;
    QPointer<QPushButton> mWifiAuthConnect;
    QPointer<QPushButton> mConnectButton;
    QPointer<TwoStepVerificationWindow> mTwoStepWindow;
    QPointer<OneTimeCodeWindow> mOneTimeWindow;
    VerificationCountdown *mCountdown = nullptr;
    TokenPoll *mSSOPoll = nullptr;
    TokenPoll *mSocialPoll = nullptr;
    SocialAttempt mSocialAttempt;
    Beep mBeep;

    QMap<QString, QTimer *> mReleaseTimers;
    QVariantMap mUserDetails;
    QVariantMap mAccountDetails;
    QVariantMap mUserDetailsForVerifyCode;
    QVariantList mNetworksDetails;
    QString mCurrentUserLogedIn;
    QString mUserType;
    QString mLastLoggedInUserName;
    QString mErrorText;
    QString mTwoFactorErrorText;
    QString mTwoFactorTitle;
    QString mTwoFactorSubTitle;
    QString mTempUsernamaFieldString;
    QString mTempStringForPopup;
    QString mTempStringForSSOPopup;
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
    bool mIsAppDisconnected = false;
    bool mIsSSOUser = false;
    bool mIsSSOLoginBtnPressd = false;
    bool mIsFromLoginSuccess = false;
    bool mIsMachineDeletedFromWeb = false;
    bool mEncryptionFailedFromCLU = false;
    bool mShouldShowLoginWindow = false;
    bool mShouldShowProxySetting = false;
    bool mIsCancelTwoFactorAuth = false;
    bool mRestartEnumeration = false;
    bool mIsAdoptLoginSuccessfullCalledOnce = false;
    bool mIsAdoptInitiatedFromPrivateKeyWindow = false;
    bool mAwake = false;
    bool mIsFromClickHere = false;
    bool mSSORequestRunning = false;
    bool mSocialRequestRunning = false;
};
