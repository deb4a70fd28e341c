#include "account/LoginViewController.h"

#include "account/LoginValidator.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/core/TextExtensions.h"
#include "foundation/core/TextFormat.h"
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"
#include "shell/OVMainController.h"
#include "shell/OVMainWindow.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

LoginViewController::LoginViewController(QObject *parent)
    : OVViewController(QStringLiteral("LoginView"), parent)
    , mValidatorObj(new LoginValidator(this))
{
    mValidatorObj->setDelegate(this);
}

LoginViewController::~LoginViewController()
{
    for (QWidget *view : {mLoginView.data(), mSSOLoginView.data()}) {
        if (view && !view->parent())
            delete view;
    }
}

void LoginViewController::setDelegate(OVMainController *delegate)
{
    mDelegate = delegate;
}

OVMainController *LoginViewController::delegate() const
{
    return mDelegate;
}

void LoginViewController::setMainWindow(OVMainWindow *window)
{
    mMainWindow = window;
}

QDateTime LoginViewController::now() const
{
    return mClock ? mClock() : QDateTime::currentDateTimeUtc();
}

QString LoginViewController::webSiteHost() const
{
    return QUrl(HCLocalizedString(QStringLiteral("WebApplicationHostURL"))).host();
}

void LoginViewController::openPage(const QString &path)
{
    QString base = HCLocalizedString(QStringLiteral("WebApplicationHostURL"));
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QUrl page(base + path);
    if (mPageOpener)
        mPageOpener(page);
    else
        QDesktopServices::openUrl(page);
}

void LoginViewController::setIsSSOUser(bool value)
{
    mIsSSOUser = value;
    mValidatorObj->setIsSSOUser(value);
}

// --- Views ---

QWidget *LoginViewController::buildForm(const QString &name, bool withPassword)
{
    auto *form = new QWidget;
    form->setObjectName(name);
    auto *centre = new QHBoxLayout(form);
    auto *panel = new QWidget;
    panel->setMaximumWidth(440);
    centre->addWidget(panel);
    auto *column = new QVBoxLayout(panel);
    auto *title = new QLabel(withPassword ? tr("Sign in to your account") : tr("Sign in with single sign-on"));
    title->setObjectName(QStringLiteral("title"));
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() * 1.4);
    font.setBold(true);
    title->setFont(font);
    column->addStretch();
    column->addWidget(title, 0, Qt::AlignHCenter);

    auto *fields = new QFormLayout;
    auto *user = new QLineEdit;
    user->setObjectName(QStringLiteral("userName"));
    user->setPlaceholderText(tr("Enter username / email"));
    user->setMinimumWidth(260);
    fields->addRow(tr("Username"), user);
    auto *remember = new QCheckBox(tr("Remember me"));
    remember->setChecked(true);
    auto *error = new QLabel;
    error->setObjectName(QStringLiteral("errorLabel"));
    error->setWordWrap(true);
    error->setAlignment(Qt::AlignCenter);
    error->setStyleSheet(QStringLiteral("color: #c0392b;"));
    error->setTextFormat(Qt::PlainText);
    error->hide();
    connect(error, &QLabel::linkActivated, this, &LoginViewController::onLinkActivated);
    auto *signIn = new QPushButton(tr("Sign In"));
    signIn->setObjectName(QStringLiteral("signIn"));
    signIn->setDefault(true);

    if (withPassword) {
        auto *password = new QLineEdit;
        password->setObjectName(QStringLiteral("password"));
        password->setEchoMode(QLineEdit::Password);
        fields->addRow(tr("Password"), password);
        mUserField = user;
        mPasswordField = password;
        mRememberMe = remember;
        mLoginBtn = signIn;
        mError = error;
        connect(signIn, &QPushButton::clicked, this, [this] { performLogin({}, true); });
        connect(password, &QLineEdit::returnPressed, this, [this] { performLogin({}, true); });
    } else {
        mSSOUserField = user;
        mSSORememberMe = remember;
        mSSOLoginBtn = signIn;
        mSSOError = error;
    }
    column->addLayout(fields);
    column->addWidget(remember, 0, Qt::AlignLeft);
    column->addWidget(error);
    column->addWidget(signIn, 0, Qt::AlignHCenter);
    if (withPassword) {
        auto *status = new QLabel;
        status->setObjectName(QStringLiteral("statusLine"));
        status->setAlignment(Qt::AlignCenter);
        status->setTextFormat(Qt::PlainText);
        mStatusLine = status;
        column->addWidget(status);
        auto *links = new QHBoxLayout;
        mForgotBtn = new QPushButton(tr("Forgot password?"));
        mForgotBtn->setFlat(true);
        connect(mForgotBtn, &QPushButton::clicked, this, &LoginViewController::forgotPasswordHandling);
        mSignUpBtn = new QPushButton(tr("Create an account"));
        mSignUpBtn->setFlat(true);
        connect(mSignUpBtn, &QPushButton::clicked, this, &LoginViewController::signupForm);
        mDiffUserBtn = new QPushButton(tr("Sign in as a different user"));
        mDiffUserBtn->setFlat(true);
        mDiffUserBtn->hide();
        links->addWidget(mForgotBtn);
        links->addWidget(mSignUpBtn);
        links->addWidget(mDiffUserBtn);
        column->addLayout(links);
    }
    column->addStretch();
    return form;
}

QWidget *LoginViewController::mNewLoginView()
{
    if (!mLoginView) {
        mLoginView = buildForm(QStringLiteral("mNewLoginView"), true);
        mUserField->setText(mPendingUserName);
    }
    return mLoginView;
}

QWidget *LoginViewController::mNewSSOLoginView()
{
    if (!mSSOLoginView) {
        mSSOLoginView = buildForm(QStringLiteral("mNewSSOLoginView"), false);
        mSSOUserField->setText(mPendingUserName);
    }
    return mSSOLoginView;
}

void LoginViewController::setErrorTextOnMachineDeleteForUser(const QString &text, const QString &user)
{
    mErrorText = text;
    updateUserTextfield(user);
}

void LoginViewController::updateUserTextfield(const QString &userName)
{
    mPendingUserName = userName;
    for (QLineEdit *line : {mUserField.data(), mSSOUserField.data()}) {
        if (line)
            line->setText(userName);
    }
}

QString LoginViewController::userTextfieldValue() const
{
    return mUserField ? mUserField->text() : mPendingUserName;
}

void LoginViewController::forgotPasswordHandling()
{
    openPage(QStringLiteral("/orvane/forgotPassword/redirectPassword"));
}

void LoginViewController::signupForm()
{
    openPage(QStringLiteral("/orvane/signup"));
    closeDisconnectWindow();
}

// --- Sign-in action ---

void LoginViewController::performLogin(const QVariantMap &sender, bool fromButton)
{
    mNewLoginView();
    mError->hide();
    if (fromButton)
        mIsLoginThroughGoogle = false;

    const auto refuse = [this](const QString &text) {
        mError->setTextFormat(Qt::PlainText);
        mError->setText(text);
        mError->show();
    };
    if (mUserField->text().size() > kMaxFieldLength) {
        refuse(HCLocalizedString(QStringLiteral("Username field can contain upto 255 characters")));
        return;
    }
    if (mPasswordField->text().size() > kMaxFieldLength) {
        refuse(HCLocalizedString(QStringLiteral("Password field can contain upto 255 characters")));
        return;
    }
    const QString trimmed = mUserField->text().trimmed();
    updateUserTextfield(trimmed);
    if (!mIsAutoLogin && !shouldAllowLoginForUser(trimmed)) {
        const QString locked = HCLocalizedString(QStringLiteral("Too many sign in attempts. Please try later."));
        for (QLabel *label : {mError.data(), mSSOError.data()}) {
            if (label) {
                label->setTextFormat(Qt::PlainText);
                label->setText(locked);
                label->show();
            }
        }
        return;
    }
    for (QLabel *label : {mError.data(), mSSOError.data()}) {
        if (label) {
            label->clear();
            label->hide();
        }
    }
    if (mDelegate) {
        mDelegate->launchMonitor();
        mDelegate->setPvtKeyValidatedcalledOnce(false);
    }
    QString userName = trimmed;
    QString password = mPasswordField->text();
    setIsSSOUser(false);
    if (!sender.isEmpty()) {
        userName = sender.value(QStringLiteral("username")).toString();
        password = sender.value(QStringLiteral("password")).toString();
        const QString type = sender.value(QStringLiteral("loginType")).toString();
        if (type.contains(QLatin1String("sso"), Qt::CaseInsensitive))
            setIsSSOUser(true);
        if (type == QLatin1String("gamilLogin")) {
            mUserField->setText(userName);
            mPasswordField->setText(password);
        }
    }
    mShouldDisplayError = false;

    mIsFirstTimeLogin = !isUserExists(userName);
    if (mIsFirstTimeLogin && mDelegate)
        mDelegate->willLoginForFirstTime(true);
    mLoginBtn->setEnabled(false);
    if (mSSOLoginBtn)
        mSSOLoginBtn->setEnabled(false);
    disableUIForLogin();
    mValidatorObj->validateLoginPassword(userName, password);
}

// --- Lockout ---

QVariantMap LoginViewController::readLockoutFile() const
{
    const QString path = TextFormat::standardizedPath(HCLocalizedString(QStringLiteral("LoginTimeFilePath")));
    return platform::PropertyList::readDictionary(path);
}

void LoginViewController::writeLockoutFile(const QVariantMap &entries) const
{
    const QString path = TextFormat::standardizedPath(HCLocalizedString(QStringLiteral("LoginTimeFilePath")));
    platform::PropertyList::write(path, entries);
}

bool LoginViewController::shouldAllowLoginForUser(const QString &userName)
{
    const QVariant date = readLockoutFile().value(userName);
    if (!date.isValid())
        return true;
    const qint64 elapsedMs = date.toDateTime().msecsTo(now());
    const qint64 lockMs = qint64(kLockoutSeconds) * 1000;
    if (elapsedMs >= lockMs) {
        enableLogin(userName);
        return true;
    }
    scheduleRelease(userName, lockMs - std::max<qint64>(elapsedMs, 0));
    return false;
}

void LoginViewController::scheduleRelease(const QString &userName, qint64 afterMs)
{
    delete mReleaseTimers.take(userName);
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(int(std::min<qint64>(afterMs, std::numeric_limits<int>::max())));
    timer->setProperty("releaseAt", now().addMSecs(afterMs));
    connect(timer, &QTimer::timeout, this, [this, userName] { enableLogin(userName); });
    mReleaseTimers.insert(userName, timer);
    timer->start();
}

bool LoginViewController::isReleaseScheduledFor(const QString &userName) const
{
    return mReleaseTimers.contains(userName);
}

QDateTime LoginViewController::releaseTimeFor(const QString &userName) const
{
    const QTimer *timer = mReleaseTimers.value(userName);
    return timer ? timer->property("releaseAt").toDateTime() : QDateTime();
}

void LoginViewController::enableLogin(const QString &userName)
{
    if (QTimer *timer = mReleaseTimers.take(userName))
        timer->deleteLater();
    QVariantMap entries = readLockoutFile();
    if (entries.remove(userName) > 0)
        writeLockoutFile(entries);
    const bool named = (mUserField && mUserField->text() == userName)
                       || (mSSOUserField && mSSOUserField->text() == userName);
    if (named) {
        mMismatchCount = 0;
        for (QLabel *label : {mError.data(), mSSOError.data()}) {
            if (label) {
                label->clear();
                label->hide();
            }
        }
    }
}

// --- First sign-in and automatic sign-in ---

bool LoginViewController::isUserExists(const QString &userName)
{
    OVSupportFileManager *files = OVSupportFileManager::ovFileManager();
    // A name that cannot be a folder has no details here, and must not
    // become the name every per-user path is built from.
    if (!LoginValidator::isUsableName(userName) || userName.isEmpty())
        return false;
    files->setOrvaneUserName(userName);
    const QVariantMap details = platform::PropertyList::readDictionary(files->pathForApplicationFile(36));
    return details.contains(QStringLiteral("OrvaneUsername")) || details.contains(QStringLiteral("Username"));
}

void LoginViewController::firstTimeLogin()
{
    mIsFirstTimeLogin = true;
    if (mDelegate)
        mDelegate->willLoginForFirstTime(true);
    setUserNameAndPass(QString(), QString());
    displayFloatingWindow();
    if (mDelegate)
        mDelegate->displayGuide(true);
}

QVariantMap LoginViewController::rememberedSignIn() const
{
    return platform::PropertyList::readDictionary(OVSupportFileManager::ovFileManager()->pathForApplicationFile(52));
}

void LoginViewController::autoLogin()
{
    const QString rememberedPath = OVSupportFileManager::ovFileManager()->pathForApplicationFile(52);
    bool readable = false;
    const QVariantMap remembered = platform::PropertyList::readDictionary(rememberedPath, &readable);
    if (!readable) {
        firstTimeLogin();
        mIsAdoptInitiatedFromPrivateKeyWindow = false;
        return;
    }
    QString name = remembered.value(QStringLiteral("OrvaneUsername")).toString();
    if (name.isEmpty())
        name = remembered.value(QStringLiteral("Username")).toString();

    if (LoginValidator::isUsableName(name) && !name.isEmpty()) {
        const QString marker = TextFormat::fill(HCLocalizedString(QStringLiteral("MachineAdoptStatus")), {name});
        bool adoptedReadable = false;
        const QVariantMap adopted = platform::PropertyList::readDictionary(marker, &adoptedReadable);
        if (adoptedReadable) {
            mIsZarn = remembered.value(QStringLiteral("isZarn")).toBool();
            DisconnectAccount();
            resetLoginWindowIfComputerIsAdopted(
                adopted.value(QStringLiteral("IsMachineAdopted")).toBool()
                    ? HCLocalizedString(QStringLiteral("You have been logged out as this computer has been replaced by another computer."))
                    : HCLocalizedString(QStringLiteral("You have been logged out as this computer has been deleted or replaced by another computer.")));
            return;
        }
    }
    if (remembered.contains(QStringLiteral("LoginTypeGoogle")))
        mIsLoginThroughGoogle = remembered.value(QStringLiteral("LoginTypeGoogle")).toBool();
    const bool sso = remembered.value(QStringLiteral("LoginTypeSSO")).toInt() != 0;

    if (remembered.value(QStringLiteral("RememberDetails")).toInt() != 0 || mIsLoginThroughGoogle) {
        QString scrambled = remembered.value(QStringLiteral("OrvanePassword")).toString();
        if (scrambled.isEmpty())
            scrambled = remembered.value(QStringLiteral("Password")).toString();
        const QString password = TextExtensions::decryptedString(scrambled);
        if (name.isEmpty() && password.isEmpty()) {
            firstTimeLogin();
            mIsAdoptInitiatedFromPrivateKeyWindow = false;
            return;
        }
        mIsAutoLogin = true;
        setUserNameAndPass(name, password);
        mNewLoginView();
        if (sso) {
            showSSOLoginView(true);
            mNewSSOLoginView();
            mSSOUserField->setText(name);
            mSSOUserField->setEnabled(false);
        }
        disableUIForLogin();
        mError->setTextFormat(Qt::PlainText);
        mError->setText(HCLocalizedString(QStringLiteral("Connecting....")));
        QVariantMap sender{{QStringLiteral("username"), name}, {QStringLiteral("password"), password}};
        if (sso)
            sender.insert(QStringLiteral("loginType"), QStringLiteral("SSO"));
        performLogin(sender);
    } else {
        if (sso)
            showSSOLoginView(true);
        mIsAutoLogin = false;
        if (!name.isEmpty() && LoginValidator::isUsableName(name)) {
            const QString marker = TextFormat::fill(HCLocalizedString(QStringLiteral("DisconnectFilePath")), {name});
            platform::AtomicFile::write(TextFormat::standardizedPath(marker), "1");
            // The clear password: the scrambled form is no password at all.
            setUserNameAndPass(name, QString());
            if (!sso && mUserField)
                mUserField->setEnabled(false);
        }
        if (!sso && mDiffUserBtn) {
            mDiffUserBtn->show();
            mDiffUserBtn->setEnabled(true);
        }
        if (mDelegate)
            mDelegate->displayGuide(true);
    }
    mIsAdoptInitiatedFromPrivateKeyWindow = false;
}

// --- Form state ---

void LoginViewController::disableUIForLogin()
{
    mNewLoginView();
    if (!mError->text().isEmpty() && mError->isVisibleTo(mLoginView)) {
        mStatusLine->clear();
        mStatusLine->hide();
        return;
    }
    mStatusLine->setText(HCLocalizedString(QStringLiteral("Connecting....")));
    mStatusLine->show();
    for (QWidget *control : std::initializer_list<QWidget *>{mUserField, mPasswordField, mRememberMe, mLoginBtn,
                                                              mForgotBtn, mSSOLoginBtn, mSSORememberMe}) {
        if (control)
            control->setEnabled(false);
    }
    if (mDiffUserBtn && mDiffUserBtn->isVisibleTo(mLoginView))
        mDiffUserBtn->setEnabled(false);
}

void LoginViewController::handleUIPostLoginScript()
{
    if (!mError || mError->text().isEmpty())
        return;
    mStatusLine->clear();
    mStatusLine->hide();
    for (QWidget *control : std::initializer_list<QWidget *>{mUserField, mPasswordField, mRememberMe, mLoginBtn,
                                                              mForgotBtn, mSSOLoginBtn, mSSORememberMe, mDiffUserBtn}) {
        if (control)
            control->setEnabled(true);
    }
}

void LoginViewController::enableUIForLogin()
{
    mNewLoginView();
    const bool empty = mUserField->text().isEmpty();
    mUserField->setEnabled(empty);
    mUserField->setReadOnly(false);
    if (empty)
        mUserField->setPlaceholderText(HCLocalizedString(QStringLiteral("Enter username / email")));
    for (QWidget *control : std::initializer_list<QWidget *>{mPasswordField, mRememberMe, mLoginBtn, mForgotBtn,
                                                              mSignUpBtn, mSSOLoginBtn, mSSORememberMe}) {
        if (control)
            control->setEnabled(true);
    }
    mStatusLine->clear();
    mStatusLine->show();
    mDiffUserBtn->setVisible(!empty);
    mDiffUserBtn->setEnabled(!empty);
}

void LoginViewController::updateUI()
{
    if (mStatusLine)
        mStatusLine->hide();
}

void LoginViewController::updateUIForSSOLogin()
{
    for (QWidget *control : std::initializer_list<QWidget *>{mSSOUserField, mSSORememberMe, mSSOLoginBtn}) {
        if (control)
            control->setEnabled(true);
    }
}

// --- Accounts of an e-mail address ---

void LoginViewController::loginFoundAssociatedAccountsForEmail(const QStringList &accounts, const QString &email)
{
    Q_UNUSED(email);
    mNewLoginView();
    if (accounts.size() == 1) {
        mUserField->setText(accounts.first());
        mUserField->setEnabled(true);
        mUserField->setReadOnly(false);
        performLogin();
        return;
    }
    // Choosing among several accounts comes with the account chooser.
    enableUIForLogin();
    mError->setTextFormat(Qt::PlainText);
    mError->setText(HCLocalizedString(QStringLiteral(
        "There are multiple accounts associated with this email address. To login, select the specific username "
        "associated with this email address.")));
    mError->show();
    mShouldDisplayError = true;
}
