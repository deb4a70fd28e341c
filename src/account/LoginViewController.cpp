/*
 * Takes a name and password from the form, or from the details remembered on disk, through length,
 * lockout and first-sign-in checks to the validator. performLogin is where those checks meet;
 * autoLogin reads the remembered details and either calls it, prepares the form for typing, or
 * signs the account out. The normal and thin-client copies of the forms exist side by side: typed
 * values are read from the copy in use, while most changes go to both. Several entry points call
 * view() before touching the forms, whose pointers start out null. The lockout lives in a property
 * list keyed by user name, with one timer per name to lift it while the program runs.
 */
#include "account/LoginViewController.h"

#include "account/LoginValidator.h"
#include "account/SSOSignInFormView.h"
#include "account/SignInFormView.h"
#include "account/SignInTabs.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/core/TextExtensions.h"
#include "foundation/core/TextFormat.h"
#include "platform/AtomicFile.h"
#include "platform/MainBundle.h"
#include "platform/PropertyList.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QTimer>

void LoginViewController::setDelegate(LoginViewControllerDelegate *delegate)
{
    mDelegate.set(delegate);
}

LoginViewControllerDelegate *LoginViewController::delegate() const
{
    return mDelegate.get();
}

void LoginViewController::setMainWindow(QWidget *window)
{
    // Held in a QPointer: the window is not owned here, and mainWindow() gives null once it has
    // been destroyed.
    mMainWindow = window;
}

QWidget *LoginViewController::mainWindow() const
{
    return mMainWindow;
}

QDateTime LoginViewController::now() const
{
    // Lockout ages are differences between two moments, so a clock set through setClock may use
    // another time zone without changing them.
    return mClock ? mClock() : QDateTime::currentDateTimeUtc();
}

QString LoginViewController::webSiteHost() const
{
    // Only the host part is kept; a configured text without one gives an empty string.
    return QUrl(HCLocalizedString(QStringLiteral("WebApplicationHostURL"))).host();
}

QString LoginViewController::bundleVersionNumber()
{
    return TextFormat::fill(HCLocalizedString(QStringLiteral("Version %@")), {platform::MainBundle::bundleVersion()});
}

void LoginViewController::openPage(const QString &path)
{
    openURL(webSitePage(path));
}

void LoginViewController::openURL(const QUrl &page)
{
    // A given opener replaces the desktop browser entirely; the page is not opened twice.
    if (mPageOpener)
        mPageOpener(page);
    else
        QDesktopServices::openUrl(page);
}

void LoginViewController::setIsSSOUser(bool value)
{
    // The validator keeps its own copy of this flag. Change it through this setter, since writing
    // mIsSSOUser directly would let the two disagree.
    mIsSSOUser = value;
    mValidatorObj->setIsSSOUser(value);
}

// --- The two copies of the forms ---

SignInFormView *LoginViewController::currentForm() const
{
    // The mode decides at each call, so a result should not be kept across a change of
    // mIsThinClient. It is null until the views exist.
    return mIsThinClient ? mThinForm : mForm;
}

SSOSignInFormView *LoginViewController::currentSSOForm() const
{
    return mIsThinClient ? mThinSSOForm : mSSOForm;
}

void LoginViewController::focusFirstField()
{
    SignInFormView *form = currentForm();
    QLineEdit *name = form->userName;
    // The name field gets the focus only if typing there makes sense: with "anna" already filled
    // in, or the field locked, the cursor goes to the password.
    const bool takesName = name->isEnabled() && !name->isReadOnly() && name->text().isEmpty();
    (takesName ? name : form->password)->setFocus();
}

QList<SignInFormView *> LoginViewController::forms() const
{
    // The pointers are borrowed from QPointers. The loops over this list dereference them
    // unchecked, so the views must have been built.
    return {mForm.data(), mThinForm.data()};
}

QList<SSOSignInFormView *> LoginViewController::ssoForms() const
{
    return {mSSOForm.data(), mThinSSOForm.data()};
}

QList<QLabel *> LoginViewController::errorLabels() const
{
    // Reaches into all four forms, so none of them may be null here.
    return {mForm->errorLabel, mSSOForm->errorLabel, mThinForm->errorLabel, mThinSSOForm->errorLabel};
}

QWidget *LoginViewController::mNewLoginView()
{
    // Called for its effect, not its result: mForm is null at first, and a caller would otherwise
    // get no view.
    view();
    return mForm;
}

QWidget *LoginViewController::mNewSSOLoginView()
{
    view();
    return mSSOForm;
}

// These accessors neither call view() nor test for null, so the views must exist first. They
// return a fixed copy whatever the mode: the normal forms, or the thin-client ones where the name
// says so.
QLineEdit *LoginViewController::mUserNameTextField() const { return mForm->userName; }
QLineEdit *LoginViewController::mSecureTextField() const { return mForm->password; }
QCheckBox *LoginViewController::mRememberMeCheckBox() const { return mForm->rememberMe; }
QPushButton *LoginViewController::mLoginButton() const { return mForm->loginButton; }
QLabel *LoginViewController::mErrorLabel() const { return mForm->errorLabel; }
QLabel *LoginViewController::alertMessageForInvalidLogin() const { return mForm->statusLine; }
QPushButton *LoginViewController::mLoginAsDiffUserButton() const { return mForm->diffUserButton; }
QPushButton *LoginViewController::ForGotPassword() const { return mForm->forgotPassword; }
QPushButton *LoginViewController::mNewOrvaneUserButton() const { return mForm->createAccount; }
QPushButton *LoginViewController::mPreferencesButton() const { return mForm->preferences; }
QPushButton *LoginViewController::ssoLoginBtn() const { return mForm->ssoButton; }
QLineEdit *LoginViewController::ssoUserNameTextField() const { return mSSOForm->userName; }
QPushButton *LoginViewController::ssoLogin() const { return mSSOForm->loginButton; }
QPushButton *LoginViewController::editButton() const { return mSSOForm->editButton; }
QCheckBox *LoginViewController::ssoRememberMe() const { return mSSOForm->rememberMe; }
QLabel *LoginViewController::ssoErrorLabel() const { return mSSOForm->errorLabel; }
QLineEdit *LoginViewController::mThinClientUserNameTextField() const { return mThinForm->userName; }
QLineEdit *LoginViewController::mThinClientSecureTextField() const { return mThinForm->password; }
QLabel *LoginViewController::mThinClientErrorLabel() const { return mThinForm->errorLabel; }
QLabel *LoginViewController::mThinClientSSOErrorLabel() const { return mThinSSOForm->errorLabel; }

void LoginViewController::updateUserTextfield(const QString &userName)
{
    // A sign-in as another user keeps what that user typed.
    if (mIsDiffUserLoginFlag)
        return;
    // Both copies get the name, so userTextfieldValue() gives the same answer in either mode.
    for (SignInFormView *form : forms())
        form->userName->setText(userName);
}

QString LoginViewController::userTextfieldValue() const
{
    return currentForm()->userName->text();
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
    // The order of steps matters. Lengths are checked first, then the name is trimmed, then the
    // lockout is asked; a refusal at any of these returns before the delegate is told or a control
    // is disabled, leaving the form usable. Only then are old messages cleared, the form locked
    // and the validator called.
    view();
    SignInFormView *form = currentForm();
    form->errorLabel->hide();
    if (fromButton)
        mIsLoginThroughGoogle = false;

    // Only displays the refusal and stops the single sign-on progress; the caller still has to
    // return.
    const auto refuse = [this, form](const QString &text) {
        setLabelText(form->errorLabel, text, false);
        currentSSOForm()->progress->hide();
    };
    // The fields of the mode in use: the thin-client window's copies are
    // typed into there, and must not slip past the limits.
    if (form->userName->text().size() > kMaxFieldLength) {
        // size() counts UTF-16 units, and the name is measured before trimming: 255 pass, 256 are
        // refused, and 250 letters followed by six spaces are refused as well.
        refuse(HCLocalizedString(QStringLiteral("Username field can contain upto 255 characters")));
        return;
    }
    if (form->password->text().size() > kMaxFieldLength) {
        refuse(HCLocalizedString(QStringLiteral("Password field can contain upto 255 characters")));
        return;
    }
    // The trimmed name goes back into both fields so that the display, the lockout check and the
    // request agree. For example, " anna " becomes "anna", which lockoutKey() would not do by
    // itself.
    const QString trimmed = form->userName->text().trimmed();
    for (SignInFormView *copy : forms())
        copy->userName->setText(trimmed);
    // An automatic sign-in never reaches the lockout check. For others the check is more than a
    // question: it may remove an expired entry or start a release timer.
    if (!mIsAutoLogin && !shouldAllowLoginForUser(trimmed)) {
        const QString locked = HCLocalizedString(QStringLiteral("Too many sign in attempts. Please try later."));
        setLabelText(form->errorLabel, locked, false);
        setLabelText(currentSSOForm()->errorLabel, locked, false);
        return;
    }
    // Must happen before disableUIForLogin(), which returns early while the form in use still has
    // error text. This also removes the "Connecting...." that autoLogin() puts in that label.
    for (QLabel *label : errorLabels()) {
        label->clear();
        label->hide();
    }
    if (mDelegate) {
        mDelegate->launchMonitor();
        mDelegate->setPvtKeyValidatedcalledOnce(false);
    }
    QString userName = trimmed;
    // Unlike the name, the password is taken untrimmed, as spaces can be part of it.
    QString password = form->password->text();
    // Starts from false on each attempt so that an earlier single sign-on does not carry over;
    // only a loginType containing "sso" in any letter case, such as autoLogin's "SSO", turns it on
    // again.
    setIsSSOUser(false);
    if (!sender.isEmpty()) {
        // A non-empty sender replaces both typed values, and a key it lacks yields an empty
        // string, not the field's text.
        userName = sender.value(QStringLiteral("username")).toString();
        password = sender.value(QStringLiteral("password")).toString();
        const QString type = sender.value(QStringLiteral("loginType")).toString();
        if (type.contains(QLatin1String("sso"), Qt::CaseInsensitive))
            setIsSSOUser(true);
        if (type == QLatin1String("gamilLogin")) {
            for (SignInFormView *copy : forms()) {
                copy->userName->setText(userName);
                copy->password->setText(password);
            }
        }
    }
    // A shown chooser names the account, whoever asked for the sign-in.
    userName = chosenName(userName);
    mShouldDisplayError = false;
    for (SignInFormView *copy : forms())
        copy->preferences->hide();
    for (SSOSignInFormView *copy : ssoForms())
        copy->preferences->hide();

    // Not a mere query: isUserExists() also makes a usable name the file manager's current user,
    // so per-user paths asked for afterwards belong to this account.
    mIsFirstTimeLogin = !isUserExists(userName);
    if (mIsFirstTimeLogin && mDelegate)
        mDelegate->willLoginForFirstTime(true);
    for (SignInFormView *copy : forms()) {
        // googleSignIn has to be disabled here because disableUIForLogin() does not cover it.
        copy->loginButton->setEnabled(false);
        copy->googleSignIn->setEnabled(false);
    }
    for (SSOSignInFormView *copy : ssoForms())
        copy->loginButton->setEnabled(false);
    disableUIForLogin();
    // Comes last so that whatever outcome the validator reports to this controller finds the flags
    // set and the form already locked.
    mValidatorObj->validateLoginPassword(userName, password);
}

// --- Lockout ---

QVariantMap LoginViewController::readLockoutFile() const
{
    // The dictionary maps a user name to the date its lockout began, not the date it ends.
    const QString path = TextFormat::standardizedPath(HCLocalizedString(QStringLiteral("LoginTimeFilePath")));
    return platform::PropertyList::readDictionary(path);
}

void LoginViewController::writeLockoutFile(const QVariantMap &entries) const
{
    const QString path = TextFormat::standardizedPath(HCLocalizedString(QStringLiteral("LoginTimeFilePath")));
    platform::PropertyList::write(path, entries);
}

QString LoginViewController::lockoutKey(const QString &userName)
{
    // Used both for entries in the file and for mReleaseTimers, so "Anna" and "ANNA" share one
    // lockout and one timer. Spaces are kept, so names have to arrive trimmed.
    return userName.toCaseFolded();
}

std::optional<QDateTime> LoginViewController::lockoutDateFor(const QString &userName) const
{
    // The service takes a name in any letter case: so does its lockout, also
    // for an entry written in another case.
    std::optional<QDateTime> latest;
    const QString key = lockoutKey(userName);
    const QVariantMap entries = readLockoutFile();
    // The keys in the file keep the case they were written in, so a direct lookup could miss one
    // and each entry is compared in folded form.
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (lockoutKey(it.key()) != key)
            continue;
        const QDateTime date = it.value().toDateTime();
        // With "Anna" at 10:00 and "anna" at 10:05, the result is 10:05, so the lock runs from the
        // latest entry. No match leaves the optional empty, meaning not locked.
        if (!latest || date > *latest)
            latest = date;
    }
    return latest;
}

bool LoginViewController::shouldAllowLoginForUser(const QString &userName)
{
    const std::optional<QDateTime> date = lockoutDateFor(userName);
    if (!date)
        return true;
    // kLockoutSeconds of 600 gives 600000 ms. An entry four minutes old has 240000 ms elapsed and
    // 360000 ms left for the timer; at exactly 600000 ms the name is free again.
    const qint64 elapsedMs = date->msecsTo(now());
    const qint64 lockMs = qint64(kLockoutSeconds) * 1000;
    if (elapsedMs >= lockMs) {
        // Clears the expired entry from the file and resets the form, so the next attempt finds no
        // lockout to measure.
        enableLogin(userName);
        return true;
    }
    // A lockout date ahead of the clock gives a negative elapsed time. Counting it as zero keeps
    // the wait at no more than the full 600 seconds.
    scheduleRelease(userName, lockMs - std::max<qint64>(elapsedMs, 0));
    return false;
}

void LoginViewController::scheduleRelease(const QString &userName, qint64 afterMs)
{
    const QString key = lockoutKey(userName);
    // A repeated attempt replaces the name's timer, so only one release is pending per name.
    // take() gives null for an unknown key, and deleting null does nothing.
    delete mReleaseTimers.take(key);
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    // QTimer counts in int milliseconds, so the 64-bit wait is capped before the cast; an ordinary
    // wait of up to 600000 is far below that cap.
    timer->setInterval(int(std::min<qint64>(afterMs, std::numeric_limits<int>::max())));
    // The planned moment is stored on the timer itself, which otherwise knows only its interval;
    // releaseTimeFor() reads it back.
    timer->setProperty("releaseAt", now().addMSecs(afterMs));
    connect(timer, &QTimer::timeout, this, [this, userName] { enableLogin(userName); });
    mReleaseTimers.insert(key, timer);
    timer->start();
}

bool LoginViewController::isReleaseScheduledFor(const QString &userName) const
{
    return mReleaseTimers.contains(lockoutKey(userName));
}

QDateTime LoginViewController::releaseTimeFor(const QString &userName) const
{
    const QTimer *timer = mReleaseTimers.value(lockoutKey(userName));
    // An invalid QDateTime means that no release is waiting for this name.
    return timer ? timer->property("releaseAt").toDateTime() : QDateTime();
}

void LoginViewController::enableLogin(const QString &userName)
{
    const QString key = lockoutKey(userName);
    // This method also runs from the timer's own timeout, so the timer is deleted later, from the
    // event loop, and not in the middle of its signal. Taking it out of the map first makes
    // isReleaseScheduledFor() false at once.
    if (QTimer *timer = mReleaseTimers.take(key))
        timer->deleteLater();
    QVariantMap entries = readLockoutFile();
    bool removed = false;
    // Goes through the whole map because several spellings of the name may be stored. erase()
    // returns the next entry, so the iterator advances by hand only when nothing was removed.
    for (auto it = entries.begin(); it != entries.end();) {
        if (lockoutKey(it.key()) == key) {
            it = entries.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    // Without a matching entry the file is left untouched.
    if (removed)
        writeLockoutFile(entries);
    view();
    // The failure count and messages concern the name being shown. If another name has been typed
    // by the time the timer fires, its count and messages must stay.
    if (lockoutKey(mForm->userName->text()) == key || lockoutKey(mThinForm->userName->text()) == key) {
        mMismatchCount = 0;
        for (QLabel *label : {mForm->errorLabel, mSSOForm->errorLabel}) {
            label->clear();
            label->hide();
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
    // Has to precede the read: the path asked for on the next line is built from the name set
    // here.
    files->setOrvaneUserName(userName);
    const QVariantMap details = platform::PropertyList::readDictionary(files->pathForApplicationFile(36));
    // Either key is enough and its value is not looked at; an empty dictionary counts as a first
    // sign-in.
    return details.contains(QStringLiteral("OrvaneUsername")) || details.contains(QStringLiteral("Username"));
}

void LoginViewController::firstTimeLogin()
{
    // autoLogin() comes here when the remembered details cannot be read, or when an automatic
    // sign-in finds neither name nor password in them.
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

void LoginViewController::setTabLoginButtonTitle(const QString &title, bool onlyWhenUsable)
{
    SignInTabs *tabs = mDelegate ? mDelegate->signInTabs() : nullptr;
    QPushButton *button = tabs ? tabs->mLoginToYourAccountBtn() : nullptr;
    // isVisible() is also false while a parent of the button is hidden, so with onlyWhenUsable a
    // button in a closed window keeps its title.
    if (!button || (onlyWhenUsable && !(button->isVisible() && button->isEnabled())))
        return;
    button->setText(title);
}

QString LoginViewController::rememberedPassword(const QVariantMap &remembered)
{
    QString scrambled = remembered.value(QStringLiteral("OrvanePassword")).toString();
    // The second key is only a fallback for an empty or absent first one. The result is the clear
    // password, which is what setUserNameAndPass() takes.
    if (scrambled.isEmpty())
        scrambled = remembered.value(QStringLiteral("Password")).toString();
    return TextExtensions::decryptedString(scrambled);
}

void LoginViewController::autoLogin()
{
    view();
    setTabLoginButtonTitle(QStringLiteral("Logging...."), true);
    const QString rememberedPath = OVSupportFileManager::ovFileManager()->pathForApplicationFile(52);
    // Tells a file that could not be read from one that was read but holds nothing; only the
    // former ends in a first sign-in straight away.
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

    // The name becomes part of the marker's path, so an unusable or empty one skips the takeover
    // check altogether.
    if (LoginValidator::isUsableName(name) && !name.isEmpty()) {
        const QString marker = TextFormat::fill(HCLocalizedString(QStringLiteral("MachineAdoptStatus")), {name});
        // The marker's existence decides: one cut short while written (empty,
        // unreadable) still means this computer was taken over.
        if (QFileInfo::exists(marker)) {
            // The marker and isZarn are read before DisconnectAccount(), so nothing the sign-out
            // does to stored files can alter the notice chosen below.
            const QVariantMap adopted = platform::PropertyList::readDictionary(marker);
            mIsZarn = remembered.value(QStringLiteral("isZarn")).toBool();
            DisconnectAccount();
            // The marker holds "YES" or "NO"; as a QVariant any non-empty
            // text, "NO" too, would read as true.
            const QVariant adoptedFlag = adopted.value(QStringLiteral("IsMachineAdopted"));
            // A true bool or "yes" in any case selects the "replaced by another computer" text.
            // "NO", an empty value or an unreadable marker selects the "deleted or replaced" one;
            // the sign-out happens either way.
            const bool replacedByAnother = adoptedFlag.typeId() == QMetaType::Bool
                                               ? adoptedFlag.toBool()
                                               : adoptedFlag.toString().compare(QStringLiteral("YES"), Qt::CaseInsensitive) == 0;
            resetLoginWindowIfComputerIsAdopted(
                replacedByAnother
                    ? HCLocalizedString(QStringLiteral("You have been logged out as this computer has been replaced by another computer."))
                    : HCLocalizedString(QStringLiteral("You have been logged out as this computer has been deleted or replaced by another computer.")));
            return;
        }
    }
    // When the key is absent the flag keeps its present value; it is not reset to false.
    if (remembered.contains(QStringLiteral("LoginTypeGoogle")))
        mIsLoginThroughGoogle = remembered.value(QStringLiteral("LoginTypeGoogle")).toBool();
    const bool sso = remembered.value(QStringLiteral("LoginTypeSSO")).toInt() != 0;
    // Captures name by reference, so it must not outlive this call. The name is locked in both
    // copies, and the edit button is shown beside it.
    const auto showSSOView = [this, &name] {
        showSSOLoginView(true);
        for (SSOSignInFormView *copy : ssoForms()) {
            copy->userName->setText(name);
            copy->userName->setEnabled(false);
            copy->editButton->show();
        }
    };

    if (remembered.value(QStringLiteral("RememberDetails")).toInt() != 0 || mIsLoginThroughGoogle) {
        const QString password = rememberedPassword(remembered);
        // Gives up only if both are empty; a name without a password, or the reverse, still goes
        // to performLogin().
        if (name.isEmpty() && password.isEmpty()) {
            firstTimeLogin();
            mIsAdoptInitiatedFromPrivateKeyWindow = false;
            return;
        }
        // Set before performLogin(), which reads it to skip the lockout check.
        mIsAutoLogin = true;
        setUserNameAndPass(name, password);
        if (sso)
            showSSOView();
        // Runs before the label gets its text, because with text in the label disableUIForLogin()
        // would return without locking anything.
        disableUIForLogin();
        const QString connecting = HCLocalizedString(QStringLiteral("Connecting...."));
        setTabLoginButtonTitle(connecting, false);
        setLabelText(mForm->errorLabel, connecting, false);
        QVariantMap sender{{QStringLiteral("username"), name}, {QStringLiteral("password"), password}};
        // performLogin() resets the single sign-on flag, so the kind of sign-in has to travel in
        // the sender.
        if (sso)
            sender.insert(QStringLiteral("loginType"), QStringLiteral("SSO"));
        // fromButton stays false, which preserves the Google flag restored above.
        performLogin(sender);
    } else {
        if (sso)
            showSSOView();
        mIsAutoLogin = false;
        setTabLoginButtonTitle(QStringLiteral("Sign in to your account "), false);
        // Tested again because the name goes into another file path here, and the earlier test
        // only guarded the takeover check.
        if (!name.isEmpty() && LoginValidator::isUsableName(name)) {
            const QString marker = TextFormat::fill(HCLocalizedString(QStringLiteral("DisconnectFilePath")), {name});
            platform::AtomicFile::write(TextFormat::standardizedPath(marker), "1");
            // Only the thin client keeps its password filled in; the field
            // takes it clear, as every caller gives it.
            setUserNameAndPass(name, QString());
            if (mIsThinClient)
                mThinForm->password->setText(rememberedPassword(remembered));
            if (!sso) {
                for (SignInFormView *copy : forms())
                    copy->userName->setEnabled(false);
            }
        }
        if (!sso)
            offerDifferentUser();
        if (mDelegate)
            mDelegate->displayGuide(true);
    }
    mIsAdoptInitiatedFromPrivateKeyWindow = false;
}

bool LoginViewController::rememberedSignInIsSSO() const
{
    return rememberedSignIn().value(QStringLiteral("LoginTypeSSO")).toInt() != 0;
}

// --- Form state ---

void LoginViewController::disableUIForLogin()
{
    view();
    // Text in the error label of the form in use means there is a message to show, so only the
    // progress and status are removed and the controls keep their state.
    if (!currentForm()->errorLabel->text().isEmpty()) {
        for (SignInFormView *form : forms()) {
            form->progress->hide();
            form->statusLine->clear();
            form->statusLine->hide();
        }
        return;
    }
    for (SignInFormView *form : forms()) {
        form->progress->show();
        form->statusLine->setText(HCLocalizedString(QStringLiteral("Connecting....")));
        form->statusLine->show();
        // The list's type is spelled out because the controls are of different widget classes,
        // from which a common element type cannot be deduced.
        for (QWidget *control : std::initializer_list<QWidget *>{form->userName, form->password, form->rememberMe,
                                                                  form->loginButton, form->ssoButton, form->forgotPassword,
                                                                  form->emailListBox, form->multipleAccountListButton})
            control->setEnabled(false);
        // isHidden() looks at the button's own flag, so the test works even while the window
        // around it is not shown.
        if (!form->diffUserButton->isHidden())
            form->diffUserButton->setEnabled(false);
    }
    for (SSOSignInFormView *form : ssoForms()) {
        form->rememberMe->setEnabled(false);
        form->loginButton->setEnabled(false);
    }
}

void LoginViewController::handleUIPostLoginScript()
{
    view();
    // The counterpart of disableUIForLogin(): controls come back only once an error is displayed.
    // Without one nothing changes, so a sign-in still under way keeps its form locked.
    if (currentForm()->errorLabel->text().isEmpty())
        return;
    for (SignInFormView *form : forms()) {
        form->progress->hide();
        form->statusLine->clear();
        form->statusLine->hide();
        for (QWidget *control : std::initializer_list<QWidget *>{form->userName, form->password, form->rememberMe,
                                                                  form->loginButton, form->ssoButton, form->forgotPassword,
                                                                  form->emailListBox, form->multipleAccountListButton,
                                                                  form->diffUserButton})
            control->setEnabled(true);
    }
    for (SSOSignInFormView *form : ssoForms()) {
        form->rememberMe->setEnabled(true);
        form->loginButton->setEnabled(true);
    }
}

void LoginViewController::enableUIForLogin()
{
    view();
    for (SignInFormView *form : forms()) {
        QLineEdit *name = form->userName;
        // A name held in mTempUsernamaFieldString counts as present even if the field is blank, so
        // the form then takes the second branch and does not offer an empty, editable field.
        const bool empty = name->text().isEmpty() && mTempUsernamaFieldString.isEmpty();
        if (empty) {
            name->setEnabled(true);
            name->show();
            name->setReadOnly(false);
            name->setPlaceholderText(HCLocalizedString(QStringLiteral("Enter username / email")));
            form->ssoButton->show();
            form->ssoArrow->show();
        } else {
            // Kept editable only for a name picked in the hidden account chooser.
            name->setEnabled(!mTempStringForPopup.isEmpty() && form->emailListBox->isHidden());
            // Single sign-on is offered only while no name is in play.
            form->ssoButton->hide();
            form->ssoArrow->hide();
        }
        form->multipleAccountListButton->setEnabled(false);
        for (QWidget *control : std::initializer_list<QWidget *>{form->password, form->rememberMe, form->loginButton,
                                                                  form->googleSignIn, form->forgotPassword, form->signUp,
                                                                  form->createAccount, form->emailListBox})
            control->setEnabled(true);
        form->statusLine->clear();
        form->statusLine->show();
        form->progress->hide();
        // Follows the field alone: a blank field hides the button even when
        // mTempUsernamaFieldString made the form count as named above.
        const bool named = !name->text().isEmpty();
        form->diffUserButton->setVisible(named);
        form->diffUserButton->setEnabled(named);
    }
    // Read once before the loop because each call reads the remembered details from disk.
    const bool rememberedSSO = rememberedSignInIsSSO();
    for (SSOSignInFormView *form : ssoForms()) {
        // A remembered single sign-on name stays locked until edited. Otherwise the field is
        // opened, and it is emptied only after a cancelled two-step verification.
        if (rememberedSSO && !form->userName->text().isEmpty()) {
            form->userName->setEnabled(false);
            form->editButton->show();
        } else {
            form->userName->setEnabled(true);
            form->editButton->hide();
            if (mIsCancelTwoFactorAuth)
                form->userName->clear();
        }
        form->progress->hide();
        form->rememberMe->setEnabled(true);
    }
    for (KeyEntryView *key : {mKeyEntryView.data(), mThinKeyEntryView.data()})
        key->errorText->clear();
}

void LoginViewController::updateUI()
{
    // Stops the progress displays only; whether controls are enabled is left to enableUIForLogin()
    // and handleUIPostLoginScript().
    view();
    for (SignInFormView *form : forms())
        form->progress->hide();
    for (ConfigurationKeyView *config : {mConfigurationView.data(), mThinConfigurationView.data()})
        config->progress->hide();
}

void LoginViewController::updateUIForSSOLogin()
{
    view();
    // Only the single sign-on forms are touched, and unlike enableUIForLogin() this frees the name
    // field without looking at the remembered details.
    for (SSOSignInFormView *form : ssoForms()) {
        form->progress->hide();
        for (QWidget *control : std::initializer_list<QWidget *>{form->userName, form->editButton, form->rememberMe,
                                                                  form->nonSSOButton})
            control->setEnabled(true);
    }
}
