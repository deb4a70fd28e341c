/*
 * Creates the sign-in forms, windows and panels, connects their signals, and gives them their
 * first state, titles and colours. The constructor builds and wires the widgets, while loading the
 * view runs a one-time set-up that writes the titles, styles the controls and, on a thin client,
 * opens the floating window. Styling is kept apart from that set-up because it runs again when the
 * view appears or the theme changes. Normal and thin-client variants exist side by side from the
 * start, and mIsThinClient decides whether the floating window may be shown.
 */
#include "account/LoginViewController.h"

#include "account/SignInControls.h"
#include "account/AccountPanelView.h"
#include "account/LoginValidator.h"
#include "account/SSOSignInFormView.h"
#include "account/SignInColors.h"
#include "account/SignInFormView.h"
#include "account/OneTimeCodeWindow.h"
#include "account/TokenPoll.h"
#include "account/TwoStepVerificationWindow.h"
#include "account/WifiDeviceViews.h"
#include "account/SignInTabs.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/widgets/HCUtilityStyling.h"
#include "platform/MainBundle.h"
#include "platform/PropertyList.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/core/TextFormat.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QScreen>
#include <QVBoxLayout>

// The sign-in surfaces as the nib would give them, their set-up when the
// view is first asked for, and their styling.

using SignInColors::Role;

namespace {

QString fontFamily()
{
    return QApplication::font().family();
}

// Wraps a form in a top-level window. Adding the content to the layout makes it a child of the
// window, so the window deletes it; the window itself has no parent and must be deleted by whoever
// keeps it.
QWidget *makeWindow(const QString &name, QWidget *content)
{
    auto *window = new QWidget(nullptr, Qt::Window);
    window->setObjectName(name);
    window->setWindowTitle(HCLocalizedString(QStringLiteral("ApplicationFullName")));
    // Closing must only hide the window, because the same instance is kept in a member and shown
    // again later.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    window->resize(420, LoginViewController::kFloatingWindowHeight);
    return window;
}

// A child widget does not paint its palette's Window colour by itself, so auto-fill has to be
// switched on together with the colour. The palette is copied, changed and set back to leave its
// other roles as they were.
void setBackground(QWidget *widget, const QColor &color)
{
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
}

// Sets two roles so that one helper serves both kinds of widget: QLabel draws with WindowText,
// QLineEdit with Text.
void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

void trace(const QString &line)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(line, false);
}

} // namespace

LoginViewController::LoginViewController(QObject *parent)
    : OVViewController(QStringLiteral("LoginView"), parent)
{
    initializers();
    buildViews();
}

// Deletes the views that still have no parent; a view placed inside another widget is left to that
// widget. The thin forms and thin key views are missing from the list because makeWindow made them
// children of windows that are in it.
LoginViewController::~LoginViewController()
{
    const QList<QWidget *> owned{mForm.data(), mSSOForm.data(), mThinLoginWindow.data(), mThinSSOLoginWindow.data(),
                                 mConfigurationView.data(), mKeyEntryView.data(), mThinConfigurationWindow.data(),
                                 mThinKeyEntryWindow.data(),
                                 mAccountPanel.data(), mSignedOutPanel.data(), mWifiLoginView.data(),
                                 mAvailableNetworksView.data(), mTwoStepWindow.data(), mOneTimeWindow.data()};
    for (QWidget *view : owned) {
        if (view && !view->parent())
            delete view;
    }
}

void LoginViewController::initializers()
{
    // Runs from the constructor and again when the main controller asks:
    // the engine is made once.
    if (!mValidatorObj) {
        // The validator is parented to the controller, so Qt deletes it with the controller and
        // the destructor leaves it out.
        mValidatorObj = new LoginValidator(this);
        mValidatorObj->setDelegate(this);
    }
    // Unlike the validator, the details are emptied on every call, so a second call drops whatever
    // user data had been collected by then.
    mUserDetails.clear();
    mUserDetailsForVerifyCode.clear();
    mAccountDetails.clear();
}

// Order matters here: the forms must exist before makeWindow takes them, and every button must
// exist before it is connected. The flag passed to the form and key view constructors selects the
// thin-client variant.
void LoginViewController::buildViews()
{
    mForm = new SignInFormView(false);
    mSSOForm = new SSOSignInFormView(false);
    mThinForm = new SignInFormView(true);
    mThinSSOForm = new SSOSignInFormView(true);
    mThinLoginWindow = makeWindow(QStringLiteral("mLoginWindowThinClient"), mThinForm);
    mThinSSOLoginWindow = makeWindow(QStringLiteral("mThinClientSSOLoginWindow"), mThinSSOForm);
    mConfigurationView = new ConfigurationKeyView(false);
    mThinConfigurationView = new ConfigurationKeyView(true);
    mKeyEntryView = new KeyEntryView(false);
    mThinKeyEntryView = new KeyEntryView(true);
    mThinConfigurationWindow = makeWindow(QStringLiteral("mThinClientConfigurationWindow"), mThinConfigurationView);
    mThinKeyEntryWindow = makeWindow(QStringLiteral("mThinClientEncryptionKeyWindow"), mThinKeyEntryView);
    buildKeyViews();
    buildTwoStepWindows();
    mSSOPoll = new TokenPoll(this);
    mSocialPoll = new TokenPoll(this);
    mAccountPanel = new AccountPanelView(false);
    mSignedOutPanel = new AccountPanelView(true);
    mWifiLoginView = new WifiDeviceSignInView;
    // This and the three button members below are shortcuts to buttons that live inside the Wi-Fi
    // views. They hold no ownership and are valid only as long as those views.
    mWifiAuthConnect = mWifiLoginView->signInButton;
    mAvailableNetworksView = new AvailableNetworksView;
    mConnectButton = mAvailableNetworksView->connectButton;
    mWifiNewDriveUserButton = mAvailableNetworksView->wifiNewDriveUserButton;
    mWifiCancelButton = mAvailableNetworksView->wifiCancelButton;
    connect(mWifiAuthConnect, &QPushButton::clicked, this, &LoginViewController::connectToWifiDevice);
    connect(mWifiLoginView->wifiPassword, &QLineEdit::returnPressed, this, &LoginViewController::connectToWifiDevice);
    connect(mWifiLoginView->cancelButton, &QPushButton::clicked, this, &LoginViewController::closeWifiNetwork);
    connect(mAvailableNetworksView->refreshButton, &QPushButton::clicked, this, &LoginViewController::refeshNetworkTable);
    connect(mConnectButton, &QPushButton::clicked, this, &LoginViewController::connectNetwork);
    connect(mWifiNewDriveUserButton, &QPushButton::clicked, this, [this] { showInLoginBox(mWifiLoginView); });
    connect(mWifiCancelButton, &QPushButton::clicked, this, &LoginViewController::closeWifiNetwork);
    for (SignInFormView *form : forms())
        wireForm(form);
    for (SSOSignInFormView *form : ssoForms())
        wireSSOForm(form);
    wireChoosers();
    wireMenuActions();
    connect(mSignedOutPanel->videoTutorial, &QPushButton::clicked, this, &LoginViewController::viedoTutorialPressed);
    connect(mAccountPanel->videoTutorial, &QPushButton::clicked, this, &LoginViewController::viedoTutorialPressed);
}

// Clicking the button and pressing Return in the password field start the same sign-in with the
// same arguments; a change to one must be made to the other. With the controller as context
// object, the lambdas are disconnected when it is destroyed.
void LoginViewController::wireForm(SignInFormView *form)
{
    connect(form->loginButton, &QPushButton::clicked, this, [this] { performLogin({}, true); });
    connect(form->password, &QLineEdit::returnPressed, this, [this] { performLogin({}, true); });
    connect(form->forgotPassword, &QPushButton::clicked, this, &LoginViewController::forgotPasswordHandling);
    connect(form->signUp, &QPushButton::clicked, this, &LoginViewController::signupForm);
    connect(form->createAccount, &QPushButton::clicked, this, &LoginViewController::goToSignupForm);
    connect(form, &SignInFormView::bottomClicked, this, &LoginViewController::goToSignupForm);
    // The lambda captures its own form, so openPreferences gets the button that was clicked even
    // though several forms share this wiring.
    connect(form->preferences, &QPushButton::clicked, this, [this, form] { openPreferences(form->preferences); });
    connect(form->errorLabel, &QLabel::linkActivated, this, &LoginViewController::onLinkActivated);
    connect(form->ssoButton, &QPushButton::clicked, this, [this] { showSSOLoginView(true); });
    connect(form->googleSignIn, &QPushButton::clicked, this, &LoginViewController::performGoogleLogin);
    // Both kinds of form use the same help handler, and the number tells it which one asked: 555
    // from here, 666 from the single sign-on form.
    connect(form->help, &QPushButton::clicked, this, [this] { loginHelpAction(555); });
}

void LoginViewController::wireSSOForm(SSOSignInFormView *form)
{
    connect(form->loginButton, &QPushButton::clicked, this, &LoginViewController::performSSOLogin);
    connect(form->userName, &QLineEdit::returnPressed, this, &LoginViewController::performSSOLogin);
    connect(form->nonSSOButton, &QPushButton::clicked, this, [this] { showOrvaneLoginWindow(true); });
    connect(form->editButton, &QPushButton::clicked, this, [this] { editSSOUserTextFieldButton(true); });
    connect(form->help, &QPushButton::clicked, this, [this] { loginHelpAction(666); });
    connect(form->signUp, &QPushButton::clicked, this, &LoginViewController::signupForm);
    connect(form->createAccount, &QPushButton::clicked, this, &LoginViewController::goToSignupForm);
    connect(form, &SSOSignInFormView::bottomClicked, this, &LoginViewController::goToSignupForm);
    connect(form->preferences, &QPushButton::clicked, this, [this, form] { openPreferences(form->preferences); });
    connect(form->errorLabel, &QLabel::linkActivated, this, &LoginViewController::onLinkActivated);
}

// The returned root is an empty widget: the forms are not put into it here. What matters to
// callers is the side effect, since awakeFromNib prepares the widgets built by the constructor.
QWidget *LoginViewController::loadView()
{
    auto *root = new QWidget;
    root->setObjectName(nibName());
    awakeFromNib();
    return root;
}

// Hands out the view as the constructor built it, without asking for the main view first, so this
// call does not trigger the set-up.
QWidget *LoginViewController::mNewWifiLoginView()
{
    return mWifiLoginView;
}

QWidget *LoginViewController::mNewAvailableNetworksView()
{
    return mAvailableNetworksView;
}

QWidget *LoginViewController::mLoginWindowThinClient()
{
    // The result of view() is dropped on purpose: the call makes sure the set-up has run before
    // the window is handed out. The single sign-on getter below does the same.
    view();
    return mThinLoginWindow;
}

QWidget *LoginViewController::mThinClientSSOLoginWindow()
{
    view();
    return mThinSSOLoginWindow;
}

// Brings flags, texts and styling to their starting state. It must run only once, since it resets
// the sign-in flags and contains a toggle that a second run would reverse.
void LoginViewController::awakeFromNib()
{
    if (mAwake)
        return;
    // Set before the work starts, so a nested call made during the set-up returns at once.
    mAwake = true;
    // 1-2: flags, account lists, remember-me of the thin client (never offered there).
    mIsAppDisconnected = false;
    mIsPerformLoginDone = false;
    mIsFromLoginSuccess = false;
    mIsFirstTimeLogin = false;
    mOfflineLogin = false;
    mIsDiffUserLoginFlag = false;
    mIsMachineDeletedFromWeb = false;
    mEncryptionFailedFromCLU = false;
    mShouldDisplayError = false;
    mIsAdoptLoginSuccessfullCalledOnce = false;
    mRestartEnumeration = false;
    for (SignInFormView *form : forms()) {
        form->emailListBox->hide();
        form->multipleAccountListButton->hide();
    }
    mThinForm->rememberMe->hide();
    mThinSSOForm->rememberMe->hide();
    mThinSSOForm->editButton->hide();
    mThinForm->diffUserButton->hide();
    mTempUsernamaFieldString.clear();

    // 3: the tab area's controls wait for a sign-in.
    if (SignInTabs *tabs = mDelegate ? mDelegate->signInTabs() : nullptr) {
        // Reached only if a delegate is set and returns tabs. As the set-up runs once, a delegate
        // set after the view has loaded comes too late for these buttons to be hidden here.
        for (QPushButton *button : {tabs->mUpgradeButton(), tabs->mViewLogsButton(), tabs->onlineHelp(), tabs->mLoginButton()})
            button->hide();
    }

    // 4-7: titles, the hidden "different user" and edit buttons, the error text, proxy and help tool tips.
    setTitlesAtLoad();
    // The normal form's button has no text and explains itself through its tool tip; the thin
    // form's button further down carries the wording as its text as well.
    mForm->diffUserButton->setText(QString());
    mForm->diffUserButton->setToolTip(tr("Sign in as a different user"));
    mForm->diffUserButton->hide();
    mSSOForm->editButton->hide();
    mThinForm->diffUserButton->setText(tr("Sign in as a different user"));
    mThinForm->diffUserButton->setToolTip(tr("Sign in as a different user"));
    // With the format fixed to rich text, whatever is put in this label later is read as HTML too,
    // so characters such as < and & need escaping in it.
    mForm->errorLabel->setTextFormat(Qt::RichText);
    // The span names its own colour, so the word keeps it even after the error labels get a red
    // palette at the end of the set-up. Red applies to text outside such a span.
    mForm->errorLabel->setText(QStringLiteral("<span style=\"color:#0071bc\">Error</span> "));
    mShouldDisplayError = false;
    mForm->password->setEnabled(true);
    // Comes after setTitlesAtLoad, so on the two single sign-on forms this text replaces the title
    // given there.
    for (QPushButton *button : {mForm->preferences, mThinForm->preferences, mSSOForm->preferences, mThinSSOForm->preferences}) {
        button->setText(tr("Proxy Settings"));
        button->setToolTip(tr("Proxy Settings"));
    }
    mForm->help->setToolTip(tr("Online help"));
    mSSOForm->help->setToolTip(tr("Online help"));

    // 8-9: white views, the bandwidth buttons start opposite to how they are made.
    setBackground(mForm, Qt::white);
    // Flips the current state instead of setting a fixed one, so the result depends on how the
    // panel made the buttons and on this running exactly once.
    toggleBandwithTestButton();

    // 10: the key warnings belong to the key views; 11: counters and tool tips.
    mMismatchCount = 0;
    mLastLoggedInUserName.clear();
    mOfflineLogin = false;
    for (SSOSignInFormView *form : ssoForms())
        form->editButton->setToolTip(tr("Sign in to a different SSO account"));

    // 12: styling, the single sign-on button shown.
    setupButtons();
    mForm->ssoButton->show();
    mForm->ssoArrow->show();

    // 13-15: the thin-client mode and its windows.
    mIsThinClient = HCUtility::isThinClient();
    for (QWidget *window : {mThinLoginWindow.data(), mThinSSOLoginWindow.data()})
        setBackground(window, SignInColors::color(Role::WindowBackground));
    mThinForm->loginButton->setProperty("cornerRadius", 5);
    mShouldShowProxySetting = false;
    // Must follow both the styling and the assignment of mIsThinClient, because
    // displayFloatingWindow returns at once while that flag is false. mShouldDisplayError is still
    // false here, so the window opens centred at its base height.
    if (mIsThinClient)
        displayFloatingWindow();

    // 16: error labels in the system red.
    for (QLabel *label : errorLabels())
        setTextColor(label, Qt::red);
    mIsCancelTwoFactorAuth = false;
}

void LoginViewController::setTitlesAtLoad()
{
    const QColor textButton = SignInColors::color(Role::TextButtonAtLoad);
    const QString family = fontFamily();
    // One row per button. The text is also the key for HCLocalizedString, so it must match the
    // string table exactly; "Forgot Password?" and "Forgot password?" are two different keys.
    struct Title {
        QAbstractButton *button;
        const char *text;
        double size;
        qint64 length;
    };
    const Title titles[] = {
        {mSSOForm->signUp, "Create new account", 13, 34},
        {mForm->signUp, "Create new account", 13, 34},
        {mForm->ssoButton, "Single Sign-On (SSO)", 12, 40},
        {mThinForm->ssoButton, "Single Sign-On (SSO)", 13, 40},
        {mSSOForm->nonSSOButton, "Sign in to non-SSO account", 15, 40},
        {mThinSSOForm->nonSSOButton, "Sign in to non-SSO account", 13, 40},
        {mSSOForm->preferences, "Proxy Settings", 15, 18},
        {mThinSSOForm->preferences, "Proxy Settings", 13, 18},
        {mAccountPanel->videoTutorial, "Video Tutorial", 13, 18},
        {mAccountPanel->onlineHelp, "Online Help", 13, 30},
        {mAccountPanel->accountSettings, "Account Settings", 13, 30},
        {mAccountPanel->bandwidthTest, "Bandwidth Test", 13, 30},
        {mAccountPanel->uploadSpeed, "Upload", 13, 30},
        {mAccountPanel->downloadSpeed, "Download", 13, 30},
        {mForm->forgotPassword, "Forgot Password?", 11, 30},
        {mThinForm->forgotPassword, "Forgot password?", 13, 30},
        {mThinForm->signUp, "New to Orvane? Create an account", 13, 34},
        {mThinSSOForm->loginButton, "Sign in", 16, 30},
        {mThinSSOForm->rememberMe, "Remember me", 11, 30},
    };
    for (const Title &title : titles) {
        HCUtilityStyling::setButtonTitleColorFontNameSizeAlignmentLength(
            title.button, HCLocalizedString(QString::fromUtf8(title.text)), textButton, family, title.size,
            Qt::AlignCenter, title.length);
    }
    // Done after the loop so that the copied font already has the family and size set there; only
    // the weight is changed.
    QFont bold = mThinForm->signUp->font();
    bold.setBold(true);
    mThinForm->signUp->setFont(bold);
}

// Styles again on each appearance, so property or colour changes made since the last pass take
// effect.
void LoginViewController::viewWillAppear()
{
    setupButtons();
    mShouldShowLoginWindow = false;
}

// Gives a button its title, font and solid fill. The rules select QPushButton, so another kind of
// button would get the text and font but none of the colours. A null button is ignored.
void LoginViewController::styleFilledButton(QAbstractButton *button, const QString &title, double size, bool resend)
{
    if (!button)
        return;
    const QColor fill = SignInColors::color(resend ? Role::ResendButton : Role::PrimaryButton);
    const QColor pressed = SignInColors::color(resend ? Role::ResendButtonPressed : Role::PrimaryButtonPressed);
    // Resend buttons have square corners. Others use their cornerRadius property if it is set,
    // otherwise 4, so the thin form's sign-in button gets 5 once that property is there. The
    // property is read on each call and has no effect until the next one.
    const int radius = resend ? 0 : button->property("cornerRadius").isValid() ? button->property("cornerRadius").toInt() : 4;
    button->setText(HCLocalizedString(title));
    QFont font(fontFamily());
    font.setPointSizeF(size);
    button->setFont(font);
    // The first arg call fills every %1 and %2 at once, and the second fills %3, the only marker
    // left. A disabled button keeps the normal fill and only its text turns paler.
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; border: none; "
                                         "border-radius: %3px; padding: 6px 12px; text-align: center; }"
                                         "QPushButton:pressed { background-color: %2; }"
                                         "QPushButton:disabled { background-color: %1; color: #dde8f0; }")
                              .arg(fill.name(), pressed.name())
                              .arg(radius));
}

// The reverse of a filled button: white, with the primary colour for both text and border. It sets
// no title or font, so those stay as the view made them.
void LoginViewController::styleCancelButton(QAbstractButton *button)
{
    if (!button)
        return;
    const QColor primary = SignInColors::color(Role::PrimaryButton);
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: white; color: %1; border: 1px solid %1; "
                                         "border-radius: 4px; padding: 6px 12px; }"
                                         "QPushButton:pressed { background-color: %2; }")
                              .arg(primary.name(), SignInColors::color(Role::CancelPressed).name()));
}

void LoginViewController::setLinkTitle(QAbstractButton *button, const QString &title, double size,
                                       Qt::Alignment alignment, const QColor &color)
{
    if (!button)
        return;
    button->setText(HCLocalizedString(title));
    QFont font(fontFamily());
    font.setPointSizeF(size);
    button->setFont(font);
    // Left is tested first and wins if both bits are set. Qt::AlignCenter has neither the left nor
    // the right bit and so ends up as "center", while Qt::AlignRight, used for the
    // forgotten-password link, gives "right".
    const QString align = alignment & Qt::AlignLeft ? QStringLiteral("left")
                          : alignment & Qt::AlignRight ? QStringLiteral("right")
                                                       : QStringLiteral("center");
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; text-align: %2; border: none; background: transparent; }")
                              .arg(color.name(), align));
}

// Runs at set-up, on each appearance and on a theme change, so a step added here must give the
// same result when repeated: set values, do not toggle them. The views must already exist, since
// only the buttons are checked for null.
void LoginViewController::setupButtons()
{
    // 1-3: white views and the filled buttons in the primary colours.
    setBackground(mForm, SignInColors::color(Role::WindowBackground));
    styleFilledButton(mForm->loginButton, QStringLiteral("Sign in"), 16);
    styleFilledButton(mSSOForm->loginButton, QStringLiteral("Sign in"), 16);
    styleFilledButton(mThinForm->loginButton, QStringLiteral("Sign in"), 16);
    styleFilledButton(mThinSSOForm->loginButton, QStringLiteral("Sign in"), 16);
    styleFilledButton(mWifiAuthConnect, QStringLiteral("Connect"), 14);
    styleFilledButton(mConnectButton, QStringLiteral("Connect"), 14);
    for (ConfigurationKeyView *config : {mConfigurationView.data(), mThinConfigurationView.data()}) {
        styleFilledButton(config->continueButton, QStringLiteral("Continue"), 14);
        styleCancelButton(config->cancelButton);
    }
    for (KeyEntryView *key : {mKeyEntryView.data(), mThinKeyEntryView.data()}) {
        styleFilledButton(key->continueButton, QStringLiteral("Continue"), 14);
        styleCancelButton(key->cancelButton);
    }

    // 4: before the named colours the icons and black texts come from code.
    if (!SignInColors::usesNamedColors())
        assignIcons();

    // 5: footers and panels.
    for (SignInFormView *form : forms())
        setBackground(form->bottomView, SignInColors::color(Role::BottomBox));
    for (SSOSignInFormView *form : ssoForms())
        setBackground(form->bottomView, SignInColors::color(Role::BottomBox));
    setBackground(mSSOForm, SignInColors::color(Role::WindowBackground));
    setBackground(mAccountPanel, Qt::white);
    setBackground(mSignedOutPanel, Qt::white);

    // 6: link-style titles.
    const QColor link = SignInColors::color(Role::LinkTitle);
    // Both panels share these three links; the proxy, error report and disconnect links after the
    // loop are titled only on mAccountPanel.
    for (AccountPanelView *panel : {mAccountPanel.data(), mSignedOutPanel.data()}) {
        setLinkTitle(panel->accountSettings, QStringLiteral("Account Settings"), 13, Qt::AlignLeft, link);
        setLinkTitle(panel->onlineHelp, QStringLiteral("Online Help"), 13, Qt::AlignLeft, link);
        setLinkTitle(panel->videoTutorial, QStringLiteral("Video Tutorial"), 13, Qt::AlignLeft, link);
    }
    setLinkTitle(mAccountPanel->preferences, QStringLiteral("Proxy Settings"), 13, Qt::AlignLeft, link);
    setLinkTitle(mAccountPanel->sendErrorReport, QStringLiteral("Send Error Report"), 13, Qt::AlignLeft, link);
    setLinkTitle(mAccountPanel->disconnectButton, QStringLiteral("Disconnect"), 13, Qt::AlignLeft, link);
    const QColor createAccount = SignInColors::color(Role::CreateAccount);
    setLinkTitle(mForm->createAccount, QStringLiteral("New to Orvane? Create an account"), 16, Qt::AlignCenter, createAccount);
    setLinkTitle(mSSOForm->createAccount, QStringLiteral("New to Orvane? Create an account"), 16, Qt::AlignCenter, createAccount);
    // The sizes here replace the earlier ones from setTitlesAtLoad: this link goes from 11 to 14
    // points, and the single sign-on button from 12 to 14. To change the size on screen, change it
    // here.
    setLinkTitle(mForm->forgotPassword, QStringLiteral("Forgot Password?"), 14, Qt::AlignRight, link);
    const QColor grey = SignInColors::color(Role::SSOTitle);
    setLinkTitle(mForm->ssoButton, QStringLiteral("Single Sign-On (SSO)"), 14, Qt::AlignLeft, grey);
    setLinkTitle(mSSOForm->nonSSOButton, QStringLiteral("Sign in to non-SSO account"), 15, Qt::AlignLeft, grey);

    // 7: Cancel buttons of the key, Wi-Fi and two-step views are drawn with
    // those views; 8: the two-step windows' own styling.
    setButtonsForVerificationView();
    setButtonsForOnetimeCodeView();
    setupReceviveCodeByEmailText();
}

void LoginViewController::assignIcons()
{
    // Records the image name as a property and then loads the matching png. If no file is found,
    // the button's icon is cleared rather than left as it was. A null button is skipped.
    const auto icon = [](QAbstractButton *button, const char *name) {
        if (!button)
            return;
        const QString image = QString::fromLatin1(name);
        button->setProperty("imageName", image);
        const QString path = platform::MainBundle::pathForResource(image, QStringLiteral("png"));
        button->setIcon(path.isEmpty() ? QIcon() : QIcon(path));
    };
    for (SignInFormView *form : forms()) {
        icon(form->diffUserButton, "change_user_icon-1");
        icon(form->switchUserButton, "change_user_icon-1");
        icon(form->multipleAccountListButton, "dropdown_icon");
        icon(form->help, "help_icon");
        setTextColor(form->userName, Qt::black);
        setTextColor(form->password, Qt::black);
    }
    for (SSOSignInFormView *form : ssoForms()) {
        icon(form->editButton, "change_user_icon-1");
        icon(form->multipleAccountListButton, "dropdown_icon");
        icon(form->help, "help_icon");
        setTextColor(form->userName, Qt::black);
    }
    icon(mAccountPanel->accountSettings, "new window_icon");
    icon(mAccountPanel->onlineHelp, "new window_icon");
    icon(mAccountPanel->videoTutorial, "new window_icon");
    icon(mAccountPanel->disconnectButton, "disconnect_icon_blue");
}

void LoginViewController::themeChanged()
{
    // Forces the one-time set-up to run first, so that it cannot come later and reset what is done
    // here.
    view();
    if (SignInColors::usesNamedColors()) {
        setBackground(mAccountPanel, Qt::white);
        setBackground(mForm->bottomView, SignInColors::color(Role::WindowBackground));
    } else {
        setBackground(mForm->bottomView, Qt::white);
        setBackground(mAccountPanel, SignInColors::color(Role::PanelBackground));
        // The id selector keeps the border off the panel's children, which would inherit a rule
        // without one. It must equal the panel's object name letter for letter, including its odd
        // spelling.
        mAccountPanel->setStyleSheet(QStringLiteral("#mDiconnectView { border: 1px solid %1; }")
                                         .arg(SignInColors::color(Role::PanelBorder).name()));
    }
    // Used to recognise a message that is already on screen. Other text may stand before or after
    // it, but a difference inside it, even one space, makes the match fail.
    const QString adminText = QStringLiteral(
        "Admin has enabled two-factor authentication for your account. Sign in to your account via web and complete "
        "the verification process. Learn more");
    for (QLabel *label : {mForm->errorLabel, mSSOForm->errorLabel}) {
        // isHidden reports the label's own state, so a label that was not hidden itself still
        // counts while its window is off screen. isVisible would miss it.
        if (!label->isHidden() && label->text().contains(adminText))
            configure2FAdminSignInText(label->text());
    }
    // Needed because the style sheets hold colours as fixed text from the last pass; they follow
    // the theme only when they are built again.
    setupButtons();
}

// Inverts each button by its own state: one that is disabled and hidden becomes enabled and shown,
// and a second call puts it back. isHidden is used because isVisible would be false for both
// buttons while the panel is off screen.
void LoginViewController::toggleBandwithTestButton()
{
    for (QPushButton *button : {mAccountPanel->uploadSpeed, mAccountPanel->downloadSpeed}) {
        button->setEnabled(!button->isEnabled());
        button->setHidden(!button->isHidden());
    }
}

void LoginViewController::goToSignupForm()
{
    openPage(QStringLiteral("/orvane/signup"));
    closeDisconnectWindow();
}

void LoginViewController::viedoTutorialPressed()
{
    closeDisconnectWindow();
    openPage(QStringLiteral("/videos"));
}

// --- Thin-client windows ---

void LoginViewController::displayFloatingWindow()
{
    // Logged before the thin-client test, so calls that end there leave a trace too.
    trace(QStringLiteral("Login:displayFloatingWindow"));
    if (!mIsThinClient)
        return;
    QWidget *window = mThinLoginWindow;
    // Starts from the constant and not from the current height, so repeated errors do not make the
    // window grow each time.
    int height = kFloatingWindowHeight;
    QLabel *error = mThinForm->errorLabel;
    if (mShouldDisplayError) {
        const int line = QFontMetrics(error->font()).height();
        // Only a font taller than 14 pixels adds space: a line height of 17 makes the window 17
        // higher, one of 14 adds nothing.
        if (line > 14)
            height += line;
        // The wording of the error decides whether the proxy button is offered. Texts that mention
        // the proxy settings, or the German, French or Spanish word for preferences, show it;
        // "click here" hides it. If both occur the button is shown, and if neither does it stays
        // as it was.
        const QString text = error->text();
        const QString lower = text.toLower();
        if (text.contains(QLatin1String("Proxy Settings"), Qt::CaseInsensitive)
            || lower.contains(QLatin1String("voreinstellungen")) || lower.contains(QStringLiteral("préférences"))
            || lower.contains(QLatin1String("preferencias")))
            mThinForm->preferences->show();
        else if (text.contains(QLatin1String("click here"), Qt::CaseInsensitive))
            mThinForm->preferences->hide();
    }
    window->resize(window->width(), height);
    // The single sign-on window takes over from here, so nothing below runs, including the check
    // for a replaced computer.
    if (mIsSSOLoginBtnPressd) {
        showSSOLoginWindow();
        return;
    }
    // Clears the busy state an earlier attempt may have left, so the user can sign in again.
    mThinForm->loginButton->setEnabled(true);
    mThinForm->progress->hide();
    // With an error to show, the window stays where the user has moved it instead of jumping back
    // to the centre.
    if (!mShouldDisplayError) {
        SignInControls::centreOnScreen(window);
    }
    setBackground(window, SignInColors::color(Role::WindowBackground));
    window->show();
    window->raise();
    window->activateWindow();

    // The window is already up at this point, so returning early only skips the notice. The name
    // becomes part of a file path below, which is why an empty name or one refused by isUsableName
    // stops here.
    const QString remembered = rememberedSignIn().value(QStringLiteral("Username")).toString();
    if (remembered.isEmpty() || !LoginValidator::isUsableName(remembered))
        return;
    // The localized string is used as a path template, with the remembered user name filled in.
    const QString marker = TextFormat::fill(HCLocalizedString(QStringLiteral("MachineAdoptStatus")), {remembered});
    const bool typed = !mThinForm->userName->text().isEmpty() || !mThinForm->password->text().isEmpty();
    // The notice needs both the marker file and some text in either field; an untouched form shows
    // nothing. The file is not removed here, so the notice can come up again on a later call.
    if (QFileInfo::exists(marker) && typed) {
        mThinForm->password->clear();
        const QString notice =
            HCLocalizedString(QStringLiteral("You have been logged out as this computer has been replaced by another computer."));
        // Written to both thin forms so that it is still there if the user switches to single
        // sign-on. Only the password is cleared; the user name stays.
        setLabelText(mThinForm->errorLabel, notice, false);
        setLabelText(mThinSSOForm->errorLabel, notice, false);
    }
}
