#pragma once

#include "account/AccountPanelView.h"
#include "account/ConfigurationKeyView.h"
#include "account/KeyEntryView.h"
#include "account/LoginValidatorDelegateProtocol.h"
#include "account/LoginViewControllerDelegate.h"
#include "account/OneTimeCodeWindow.h"
#include "account/SSOSignInFormView.h"
#include "account/SignInFormView.h"
#include "foundation/net/RequestAttempt.h"
#include "foundation/net/ScriptURLConnection.h"
#include "foundation/net/ScriptURLConnectionDelegate.h"
#include "account/TwoStepVerificationWindow.h"
#include "account/WifiDeviceViews.h"
#include "foundation/core/DelegatePointer.h"
#include "ui/OVViewController.h"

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
class OVWifi;
class QAbstractButton;
class QDialog;
class QTimer;
class TokenPoll;
class VerificationCountdown;
class WifiDeviceConversation;

// The sign-in controller: owns the sign-in views and the sign-in engine,
// turns the form into requests and the engine's outcomes into the account
// details, the failure display and the lockout.
class LoginViewController : public OVViewController,
                            public LoginValidatorDelegateProtocol,
                            public ScriptURLConnectionDelegate {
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
    void setDelegate(LoginViewControllerDelegate *delegate);
    LoginViewControllerDelegate *delegate() const;
    void setMainWindow(QWidget *window);
    QWidget *mainWindow() const;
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
    // Typing starts in the first field of the form that takes input: the
    // name while it takes one and shows none, else the password.
    void focusFirstField();
    virtual bool isFirstTimeLogin() const { return mIsFirstTimeLogin; }
    void disableUIForLogin();
    virtual void enableUIForLogin();
    void updateUI();
    void updateUIForSSOLogin();
    void forgotPasswordHandling();
    void signupForm();
    // The version text of the sign-in views.
    static QString bundleVersionNumber();
    // Whether a release of the name's lockout is waiting.
    bool isReleaseScheduledFor(const QString &userName) const;
    QDateTime releaseTimeFor(const QString &userName) const;

    // --- Outcomes of the sign-in engine ---

    void userValidationDidStart() override;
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
    void setMIsDiffUserLogin(bool value) { mIsDiffUserLoginFlag = value; }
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
    // The web management stopped this profile: signed out without a question.
    virtual void blockProfile();
    virtual void setEncryptionFailedFromCLU(bool value) { mEncryptionFailedFromCLU = value; }
    virtual void setIsMachineDeletedFromWeb(bool value) { mIsMachineDeletedFromWeb = value; }
    virtual void showLoginAsDifferentUserButton(bool thinClient) { Q_UNUSED(thinClient); }

    // The normal and the single-sign-on sign-in views of the main window.
    QWidget *mNewLoginView();
    QWidget *mNewSSOLoginView();
    // The Wi-Fi backup device's sign-in and network list views.
    QWidget *mNewWifiLoginView();
    QWidget *mNewAvailableNetworksView();
    // The networks view's way back to the device sign-in, and its Cancel.
    QPushButton *wifiNewDriveUserButton() const { return mWifiNewDriveUserButton; }
    QPushButton *wifiCancelButton() const { return mWifiCancelButton; }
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

    // Fills the form with remembered credentials; the password comes clear.
    virtual void setUserNameAndPass(const QString &userName, const QString &password);
    virtual void displayFloatingWindow();
    virtual void showSSOLoginWindow();
    // The sign-out: every forced sign-out goes through it too.
    virtual void DisconnectAccount();
    virtual void resetLoginWindowIfComputerIsAdopted(const QString &notice);
    // A device step that failed at sign-in: its text in the sign-in box.
    void showSignInFailure(const QString &text);
    // A device step that needs the encryption key again, with the refusal's text.
    void showEncryptionKeyEntry(const QString &errorText);
    virtual void showSSOLoginView(bool show);
    virtual void showSSOLoginFailedMessage();
    // Stops this profile's interactive jobs before another account signs in.
    virtual void stopIntractiveProcess();
    virtual void configure2FAdminSignInText(const QString &text);
    virtual void setEncryptionAcceptanceView();
    virtual void showConfigurationView(bool privateKeyOnly);
    virtual void cleanOldUserDetailsAsNewUserLogginIn(const QString &userName);
    // The device check of a deduplicated account, which finishes the sign-in.
    virtual void checkForDevicesAndShowAdoptWindowIsLoginTime(bool loginTime);
    // sender: the control pressed (a proxy-settings button or an error label), or none.
    virtual void openPreferences(QObject *sender = nullptr);
    virtual void closeDisconnectWindow();
    virtual void hideFloatingWindow();
    // Two-step window appearance, drawn with the windows.
    virtual void setButtonsForVerificationView();
    virtual void setButtonsForOnetimeCodeView();
    virtual void setupReceviveCodeByEmailText();

    // --- Encryption key: configuration and entry ---

    ConfigurationKeyView *mNewConfigurationView();
    ConfigurationKeyView *thinClientConfigurationView();
    KeyEntryView *mNewEncryptionKeyView();
    KeyEntryView *thinClientEncryptionKeyView();
    QWidget *mThinClientConfigurationWindow();
    QWidget *mThinClientEncryptionKeyWindow();
    // Continue of the configuration view: checks a private key and sends the choice.
    void configureAccount();
    // The key choice: ConfigurationKeyView::kDefaultKey or kPrivateKey.
    void setAccountType(int tag);
    void accountConfigurationSuccessful(const QString &userName) override;
    void accountConfigurationDidFailWithErrorForUser(const QString &message, const QString &userName) override;
    // Continue of the key-entry view.
    void privatekeyAcceptanceValidation();
    void setKeyvalidateError(const QString &text);
    // Cancel of either view: back to the sign-in view, nothing handed over.
    void closeEncryptionView();
    // Cancel of the thin-client key windows.
    void mThinClientCancelBtnAction();
    // The older sign-in and configuration views are never shown here: nothing to close.
    void closeButtonClicked() {}
    void keyConfigurationAction() {}
    void validatePrivatekey() {}
    bool encryptionFailedFromCLU() const { return mEncryptionFailedFromCLU; }

    // --- Accounts of one e-mail address, switching account ---

    // A name picked in the chooser (normal or single sign-on).
    void changeUserNameInList();
    void changeSSOUserNameInList();
    // Signs in at once with the chooser's name.
    void onEmailBoxClick();
    void comboBoxSelectionDidChange();
    // From the single sign-on view back to the normal one.
    void showNonSSOAccount();
    void changeUserInSSOLoginView() {}
    // Asks, then clears the form for another account.
    void loginAsDifferentUser();
    // The thin-client form shows a failure.
    void showLoginWindowWithErrorMessage(const QString &text);
    bool isDropDownShown() const { return mIsDropDownShown; }
    bool isUsernameSelected() const { return mIsUsernameSelected; }
    QString tempUsernamaFieldString() const { return mTempUsernamaFieldString; }
    QString tempStringForPopup() const { return mTempStringForPopup; }
    bool mIsDiffUserLogin() const { return mIsDiffUserLoginFlag; }
    QComboBox *mEmailListBox() const;
    QComboBox *mThinClientEmailListBox() const;
    QComboBox *ssoEmailListBox() const;
    QPushButton *mSwitchUserBtn() const;
    // After a thin-client sign-in: progress stopped, buttons enabled, every
    // thin-client window closed.
    void resetThinClientWindows();

    // --- Menu actions ---

    void sendErrorReport();
    void DisplayHelp();
    // Asks the service for a one-time token that opens the account page.
    void showAccountSettings();
    // state: the remember-me box's (1 on, 0 off).
    void rememberMe(int state);
    void resetUserNameAndPasswordField();
    void UploadSpeed();
    void DownloadSpeed();
    void onlineHelp();
    // Tests replace the check that the monitor application runs.
    using MonitorRunningTest = std::function<bool()>;
    void setMonitorRunningTest(MonitorRunningTest test) { mMonitorRunning = std::move(test); }
    ScriptURLConnection *getAccessTokenConnection() const { return mGetAccessTokenConnection; }
    ScriptURLConnection *setupConnectionForURL(const QUrl &url, const QByteArray &body, const QString &outputFormat,
                                               const QUrl &retryUrl);
    void ConnectionDidReceivedDataConnection(const QByteArray &data, ScriptURLConnection *connection) override;
    void connectionFailedWithErrorConnection(const ConnectionError &error, ScriptURLConnection *connection) override;

    // --- Sign-out on account cancel, account status ---

    // message: none gives the cancel text and records the cancelled status.
    void performLogOutOnAccountCancel(const QString &message = QString());
    void updateUserInfoWthAccountStatus(const QString &status) override;
    void updateUserInfoWthConfigStatus(const QString &status) override;
    // Empties the account's list of files with line breaks in their names.
    void clearData(const QString &userName);
    void closeWifiNetwork();
    bool isAppDisconnected() const { return mIsAppDisconnected; }

    // --- Panels and floating windows ---

    // The account panel (signed in) and the signed-out panel, below the
    // account button; one at a time.
    void showDisconnectWindow();
    void showViewLogDisconnectWindow();
    QWidget *disconnectWindow() const;
    // No attached sign-in window exists here.
    QWidget *loginWindow() const { return nullptr; }
    void changeAttachedWindowFrame() {}
    void keepLoginWindow();

    // --- The Wi-Fi backup device behind a failed sign-in ---

    // Whether the service's web site answers a HEAD request with 200; the
    // wait takes input, and nothing when it was ended (the window closed).
    std::optional<bool> netconnectivity();

    // --- The Wi-Fi backup device's set-up ---

    using WifiPause = std::function<void(int milliseconds, std::function<void()> next)>;
    // Tests make the pauses the device is given between its steps immediate.
    void setWifiDevicePause(WifiPause pause) { mWifiPause = std::move(pause); }
    WifiDeviceSignInView *wifiSignInView() const { return mWifiLoginView; }
    AvailableNetworksView *availableNetworksView() const { return mAvailableNetworksView; }
    QVariantList networksDetails() const { return mNetworksDetails; }
    // Whether this computer joined the chosen network on the last Connect.
    bool routerAuth() const { return mRouterAuth; }
    // The device's sign-in button: the typed credentials checked.
    void connectToWifiDevice();
    // The device accepted: the networks view and a scan.
    void wifiDeviceAuthentication();
    void displayErrorMessage(const QString &message, QLabel *label);
    // The networks around this computer into the networks view.
    void scanWifiNetwork();
    void refeshNetworkTable();
    // Connect: the credentials again after a refused join, then the join.
    void connectNetwork();
    // The device told to join the chosen network; once it has an address
    // there, this computer joins too and signs in again.
    void connectWifiNetwork();
    void showAvailableNetworksWindow() {}

signals:
    // Requests to the views around the sign-in; the shell connects them.
    // A sign-out, a profile block or a cancelled account puts the views back
    // to their signed-out state.
    void resetViewsForSignedOutRequested(bool leaveSnapshot, bool clearTabSelection);
    // The signed-out look of the backup container and of the settings.
    void unloadBackupContainerRequested();
    void collapseSettingsHeadersRequested();
    // A sign-in that ended well lets the backup view's split view drag.
    void setSplitViewShouldDragRequested(bool drag);
    // Another account was chosen: the backup view leaves a network drive.
    void leaveNetworkDriveBackupRequested();
    // The backup view starts its enumeration again for a new or adopted device.
    void restartBackupEnumerationRequested();

protected:
    QWidget *loadView() override;
    // A panel that Qt hid on an outside click counts as closed.
    bool eventFilter(QObject *watched, QEvent *event) override;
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

    // Key views.
    void buildKeyViews();
    void wireMenuActions();
    // Sign-out steps shared by the sign-out, the profile block and the cancel.
    bool confirmSignOut();
    void enterSignedOutState();
    void hideAccountChoosers();
    // After a block or a cancel: the single sign-on offer by the names
    // shown, and the remembered credentials; true when they were read.
    void offerSignInAgain();
    bool fillRememberedCredentials();
    struct SignedOutViews {
        bool leaveSnapshot = false;
        bool clearTabSelection = false;
    };
    void resetViewsForSignedOut(const SignedOutViews &how);
    void showSignedOutForm();
    void writeUserInfoMember(const QString &key, const QString &value);
    void writeLaunchFileAndStartMonitor(const QString &content);
    bool isMonitorRunning() const;
    void openPanel(AccountPanelView *content, bool accountPanel);
    void wireChoosers();
    // The name a sign-in validates: the chooser's while it is offered.
    QString chosenName(const QString &typed) const;
    // Forgets the accounts offered for an e-mail address and the pick: a
    // sign-in that names its own account must not take the chooser's.
    void forgetAccountChooser();
    void fillChooser(QComboBox *chooser, const QStringList &accounts);
    ConfigurationKeyView *currentConfigurationView() const;
    KeyEntryView *currentKeyEntryView() const;
    void showInLoginBox(QWidget *view);
    void setConfigurationBusy(bool busy);
    void rearmConfigurationControls();
    // After a typed key: the sign-in still waiting is handed over, a
    // signed-in account's key only renewed.
    void handOverAfterKeyEntry();

    // Two-step windows.
    void buildTwoStepWindows();
    void applyCodeFieldRules(QLineEdit *field);
    void showVerificationWindow(QDialog *window);
    void updateTimer(const QString &remaining);
    void twoStepWindowWillClose(bool codeWindow);

    // The proxy trust gate, asked before each browser sign-in request. It
    // may wait in an event loop that takes input: Gone when this controller
    // went meanwhile, or when the wait was ended (the window closed).
    enum class Gate { Open, Closed, Gone };
    Gate askTrustGate();
    // A two-step request asked from its window: the window's close ends its
    // wait (the validator then says the wait was ended).
    static bool askTwoStep(QDialog *window, const std::function<bool()> &request);
    // Hides the messages, sends a new code and restarts the countdown when
    // it went; nothing when this controller went meanwhile, when a request
    // is already waiting, or when the window closed meanwhile.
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
    // proceed follows when the sign-in goes on; without it the key still
    // has to be configured or typed, and the sign-in waits for the key views.
    void decideEncryptionKey(const QVariantMap &reply, std::function<void()> proceed);
    void useStoredKey(const QVariantMap &reply, std::function<void()> proceed);
    // The rest of a validated sign-in, once its encodings have answered.
    void finishValidation(const QVariantMap &reply, bool storage);
    // The utility's encoding of the text; then follows only while this view
    // exists and the sign-in that asked is still the current one (null: the
    // encoding failed). A text the encoding refuses, as one it cannot carry,
    // ends the sign-in instead, with the refusal shown in the form: sent
    // altered, it would only fail later as a wrong one.
    // The utility's encoding of a text of the account the reply signs in.
    void encodeThen(const QVariantMap &reply, const QString &text, const QString &refusal,
                    std::function<void(const QString &encoded)> then);
    // Ends the current sign-in attempt with the text shown in the form.
    void refuseSignIn(const QString &message);
    std::function<void()> whileCurrent(std::function<void()> step);
    void endAutomaticSignInAfterHandOver();
    void writeJspServer(const QVariantMap &reply);
    void stopEarlierUser(const QString &userName);
    void cleanEarlierUser(const QString &userName);
    int rememberDetailsState(bool singleSignOnBox) const;
    void disableSSOControls();
    void closeTwoStepWindowsOnSuccess();
    // A deduplicated account goes through the device check before the
    // sign-in ends; false for every other account.
    bool startDeviceCheckIfDeduplicated(bool fromKeyWindow, bool loginTime);
    QString lastAccountName() const;

    // Failure steps.
    void lockOut();
    void restoreFormAfterFailure();
    // The sign-in buttons of both forms usable again, their progress hidden.
    void enableSignInControls();
    // False when the generic display is to follow; nothing when the
    // failure's display ends here (this controller may be gone).
    std::optional<bool> showFailureText(const QString &message);
    void showGeneralFailure(const QString &message);
    void finishFailureDisplay(const QString &message);
    bool isShowingSSOView() const;
    void applyNameFieldRule();
    void offerDifferentUser();
    enum class Takeover { No, Yes, Ended };
    // Ended: the web site's check was ended as the window closed, or this
    // controller went meanwhile; nothing more is shown.
    Takeover wifiDeviceTakesOverFailure();
    // The device's password check and user lock; done only for the latest
    // check, while this controller lives.
    void wifiDefaultAuthentication(const QString &userName, const QString &password,
                                   std::function<void(bool accepted)> done);
    void setWifiSignInBusy(bool busy);
    void setNetworkControlsEnabled(bool enabled);
    void setNetworksBusy(bool busy);
    void showNetworks(const QVariantList &networks);
    void endJoin(const QString &failure);
    void signInAfterJoin();
    void setLabelText(QLabel *label, const QString &text, bool withLinks);
    void setFailureLabels(const QString &text, bool withLinks, bool thinClientToo);
    QString reactivationUser() const;
    QVariantMap readLockoutFile() const;
    void writeLockoutFile(const QVariantMap &entries) const;
    void scheduleRelease(const QString &userName, qint64 afterMs);
    // Names are locked as the service compares them, whatever their case.
    static QString lockoutKey(const QString &userName);
    std::optional<QDateTime> lockoutDateFor(const QString &userName) const;
    QVariantMap rememberedSignIn() const;
    // The password of the remembered sign-in, unscrambled.
    static QString rememberedPassword(const QVariantMap &remembered);
    // The tab area's sign-in button; with onlyWhenUsable, only while it is
    // shown and enabled.
    void setTabLoginButtonTitle(const QString &title, bool onlyWhenUsable);
    bool rememberedSignInIsSSO() const;

    void onLinkActivated(const QString &link);

    // The main controller; gone with it.
    struct Delegate : DelegatePointer<LoginViewControllerDelegate> {
        LoginViewControllerDelegate *operator->() const { return get(); }
        explicit operator bool() const { return get() != nullptr; }
    };
    Delegate mDelegate;
    QPointer<QWidget> mMainWindow;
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
    QPointer<ConfigurationKeyView> mConfigurationView;
    QPointer<ConfigurationKeyView> mThinConfigurationView;
    QPointer<KeyEntryView> mKeyEntryView;
    QPointer<KeyEntryView> mThinKeyEntryView;
    QPointer<QWidget> mThinConfigurationWindow;
    QPointer<QWidget> mThinKeyEntryWindow;
    QPointer<AccountPanelView> mAccountPanel;
    QPointer<AccountPanelView> mSignedOutPanel;
    QPointer<QWidget> mDisconnectWindow;
    QPointer<ScriptURLConnection> mGetAccessTokenConnection;
    MonitorRunningTest mMonitorRunning;
    QPointer<WifiDeviceSignInView> mWifiLoginView;
    QPointer<AvailableNetworksView> mAvailableNetworksView;
    QPointer<WifiDeviceConversation> mWifiConversation;
    QPointer<OVWifi> mScanSource;
    QMetaObject::Connection mScanConnection;
    WifiPause mWifiPause;
    QString mRouterPassword;
    quint64 mWifiCheck = 0;
    bool mRouterAuth = false;
    bool mWaitingForScan = false;
    QPointer<QPushButton> mWifiAuthConnect;
    QPointer<QPushButton> mConnectButton;
    QPointer<QPushButton> mWifiNewDriveUserButton;
    QPointer<QPushButton> mWifiCancelButton;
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
    // Counts validated sign-ins: an answer for an earlier one is dropped.
    quint64 mSignInAttempt = 0;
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
    bool mIsDiffUserLoginFlag = false;
    bool mIsDropDownShown = false;
    bool mIsUsernameSelected = false;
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
    bool mAccountSettingsRunning = false;
    bool mPrivateKeyOnly = false;
    // The key kind sent by the last Continue of the configuration view
    // ("DEFAULT" or "PRIVATE"), applied once the service has configured it.
    QString mConfiguredEncType;
};
