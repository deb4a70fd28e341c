/*
 * Turns a failed sign-in into an error text and a form the user can work with again.
 * loginValidationFailedWithError() is the way in: it counts the failure, then either locks the
 * name out or restores the controls, has showFailureText() choose the wording and lets
 * finishFailureDisplay() arrange the buttons. Specific messages are matched first, and the rest
 * fall through to showGeneralFailure(). Label texts go through setLabelText(), which switches
 * between plain and rich text, so whoever asks for links must build the text with escaped() and
 * link(). onLinkActivated() handles the targets those links carry.
 */
#include "account/LoginViewController.h"

#include "account/LoginValidator.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/core/TextExtensions.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "account/SSOSignInFormView.h"
#include "account/SignInFormView.h"
#include "account/SignInTabs.h"
#include "foundation/config/OVSupportFileManager.h"

#include <QFileInfo>

#include <QDesktopServices>

// A sign-in that failed: the count toward the lockout, the text in the
// form (with links for some texts) and the form made usable again.

namespace {

// Not a web address but a marker that onLinkActivated() compares as a whole, so the link and that
// test must share this constant.
const QString kProxyLink = QStringLiteral("orvane:proxy-settings");

QString escaped(const QString &text)
{
    // Escaping has to come before the line breaks are inserted; the other way round, the break
    // tags would be escaped too and show up as text.
    QString html = text.toHtmlEscaped();
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return html;
}

QString link(const QString &target, const QString &text)
{
    // Both values go into one arg() call, which fills the places in a single pass. With chained
    // calls, a percent escape such as %2F inside the target would have its %2 taken for the second
    // place.
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(target.toHtmlEscaped(), escaped(text));
}

} // namespace

void LoginViewController::loginValidationFailedWithError(const QString &message)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(
        QStringLiteral("Login failed with eroor %1").arg(message), false);
    view();
    enableUIForLogin();
    // Each failure counts, whatever its message. If the limit were 3, the third call would end in
    // lockOut(), which sets the count back to 0, and its own message would not be shown.
    ++mMismatchCount;
    if (mIsThinClient) {
        mThinSSOForm->userName->setEnabled(true);
        mThinKeyEntryWindow->hide();
    }
    mSSOForm->errorLabel->show();
    if (mMismatchCount >= quint64(kFailuresBeforeLockout)) {
        lockOut();
        return;
    }
    restoreFormAfterFailure();
    // Taken before the text is chosen, because that step can wait long enough for this object to
    // be destroyed. Afterwards self has to be tested before any member is used.
    const QPointer<LoginViewController> self(this);
    const std::optional<bool> told = showFailureText(message);
    // The window closed while the failure waited for the web site: nothing
    // more of it is shown.
    if (!self || !told)
        return;
    finishFailureDisplay(message);
}

void LoginViewController::restoreFormAfterFailure()
{
    mValidatorObj->setIsMapped(false);
    mIsAutoLogin = false;
    enableSignInControls();
    mThinSSOForm->editButton->setEnabled(true);
    mThinSSOForm->editButton->hide();
    if (mIsThinClient && (mThinSSOLoginWindow->isVisible() || mIsSSOUser))
        showSSOLoginView(true);
    mIsLoginThroughGoogle = false;
}

// Leaves the name fields alone, since whether a name may be edited is decided by
// applyNameFieldRule() and showGeneralFailure(). A failed account configuration uses this method
// as well.
void LoginViewController::enableSignInControls()
{
    for (SignInFormView *form : forms()) {
        form->progress->hide();
        for (QWidget *control : std::initializer_list<QWidget *>{form->loginButton, form->ssoButton, form->signUp,
                                                                  form->createAccount, form->googleSignIn})
            control->setEnabled(true);
    }
    for (SSOSignInFormView *form : ssoForms()) {
        form->progress->hide();
        for (QWidget *control : std::initializer_list<QWidget *>{form->loginButton, form->nonSSOButton, form->rememberMe})
            control->setEnabled(true);
    }
}

// Tells which view is in place, which can differ from mIsSSOUser, the kind of user.
// finishFailureDisplay() needs both. Without a tab area the answer is false.
bool LoginViewController::isShowingSSOView() const
{
    if (mIsThinClient)
        return mThinSSOLoginWindow->isVisible();
    SignInTabs *tabs = mDelegate ? mDelegate->signInTabs() : nullptr;
    return tabs && tabs->loginContainerContent() == mSSOForm.data();
}

void LoginViewController::finishFailureDisplay(const QString &message)
{
    mShouldDisplayError = true;
    // Read once before the calls below, so that they cannot change the answer halfway through.
    const bool ssoView = isShowingSSOView();
    if (!mIsSSOUser) {
        if (ssoView)
            showSSOLoginFailedMessage();
        else if (mDelegate)
            mDelegate->loginFailed();
    } else if (ssoView) {
        showSSOLoginFailedMessage();
        // With no name in the password form, the SSO button and arrow are shown and the
        // different-user button is hidden; with a name, the button and arrow are hidden.
        const bool unnamed = mForm->userName->text().isEmpty();
        if (unnamed)
            mForm->diffUserButton->hide();
        mForm->ssoButton->setVisible(unnamed);
        mForm->ssoArrow->setVisible(unnamed);
    } else {
        for (SignInFormView *form : forms())
            form->password->clear();
        if (mDelegate)
            mDelegate->loginFailed();
    }
    // The flag works once: showSignInFailure() raises it and this block lowers it. The text match
    // is case-sensitive and includes the leading space.
    if (mShouldShowProxySetting || message.contains(QLatin1String(" Proxy Settings"))) {
        mForm->preferences->show();
        mShouldShowProxySetting = false;
        mForm->ssoButton->show();
        mForm->ssoArrow->show();
    }
    if (mIsFirstTimeLogin) {
        mForm->diffUserButton->hide();
        mForm->userName->setEnabled(true);
    }
    // Stays last because the branches above may hide the SSO button; it makes sure one of the two
    // ways to switch is offered. isHidden() looks at the widget's own state, so the test also
    // works while the form itself is off screen.
    if (mForm->switchUserButton->isHidden() && mForm->ssoButton->isHidden()) {
        mForm->ssoButton->show();
        mForm->ssoArrow->show();
        mForm->ssoButton->setEnabled(true);
    }
}

void LoginViewController::setLabelText(QLabel *label, const QString &text, bool withLinks)
{
    if (!label)
        return;
    // User names reach these texts: only a label that shows links reads
    // markup, and then everything but the links is escaped.
    label->setTextFormat(withLinks ? Qt::RichText : Qt::PlainText);
    label->setTextInteractionFlags(withLinks ? Qt::TextBrowserInteraction : Qt::NoTextInteraction);
    // With this off, QLabel emits linkActivated instead of opening the target itself, which leaves
    // room for the proxy marker to be handled.
    label->setOpenExternalLinks(false);
    label->setText(text);
    label->show();
}

void LoginViewController::setFailureLabels(const QString &text, bool withLinks, bool thinClientToo)
{
    setLabelText(mIsSSOUser ? mSSOForm->errorLabel : mForm->errorLabel, text, withLinks);
    if (thinClientToo) {
        setLabelText(mThinForm->errorLabel, text, withLinks);
        setLabelText(mThinSSOForm->errorLabel, text, withLinks);
    }
}

// True means a text was written; false means none was, because the message is empty or the Wi-Fi
// device took over; no value means the display must stop. The caller finishes the display for both
// true and false. The first matching branch wins.
std::optional<bool> LoginViewController::showFailureText(const QString &message)
{
    const QString site = webSiteHost();
    const QString base = HCLocalizedString(QStringLiteral("WebApplicationHostURL"));

    if (message == LoginValidator::nameMissingText()) {
        setFailureLabels(escaped(QStringLiteral("Enter your Orvane username/email address. If you do not have an account, visit "))
                             + link(base, QStringLiteral(" ") + site) + escaped(QStringLiteral(" to subscribe.")),
                         true, true);
        return true;
    }
    if (message == QLatin1String("oldAccountErrorMsg")) {
        setFailureLabels(escaped(QStringLiteral("This account has been created prior to 11-23-2011. "))
                             + link(base + QStringLiteral("/downloads/DuzizodudIri.dmg"), QStringLiteral("Click here"))
                             + escaped(QStringLiteral(" to download the compatible version of the application")),
                         true, true);
        return true;
    }
    const bool expired = message.contains(QLatin1String("Reason: Account has expired"));
    if (message.contains(QLatin1String("Reason: Account has been canceled"))
        || message.contains(QLatin1String("Reason: Account has been cancelled")) || expired) {
        QString html = escaped(HCLocalizedString(message));
        // An expired account gets the message without a link. A cancelled one gets the
        // reactivation page with the user name percent-escaped, so that a character such as an
        // ampersand cannot end the parameter. With no name known, the target is just the site,
        // which onLinkActivated() completes with a scheme if it has none.
        if (!expired) {
            const QString user = reactivationUser();
            const QString target = user.isEmpty()
                                       ? site
                                       : base + QStringLiteral("/orvane/static/reactivationRequest?user=")
                                             + TextExtensions::stringByAddingRFC3875PercentEscapesUsingEncodingForKey(user);
            html += QStringLiteral(" ") + link(target, QStringLiteral("Contact support to re-activate your account."));
        }
        setFailureLabels(html, true, true);
        applyNameFieldRule();
        return true;
    }
    if (message.contains(QLatin1String("Reason: Device Id invalid"))) {
        setFailureLabels(message, false, true);
        applyNameFieldRule();
        return true;
    }
    if (message.isEmpty())
        return false;
    for (QLabel *label : errorLabels())
        label->show();
    switch (wifiDeviceTakesOverFailure()) {
    case Takeover::Yes:
        return false;
    case Takeover::Ended:
        return std::nullopt;
    case Takeover::No:
        break;
    }
    showGeneralFailure(message);
    return true;
}

void LoginViewController::showGeneralFailure(const QString &message)
{
    // Runs before the SSO part, which hides the different-user button that this call may have just
    // shown.
    applyNameFieldRule();
    // Has to happen before the labels are written, because setFailureLabels() picks the SSO or
    // password label by this flag.
    if (rememberedSignInIsSSO())
        setIsSSOUser(true);
    if (mIsSSOUser) {
        mSSOForm->userName->setEnabled(true);
        mForm->diffUserButton->hide();
        if (QFileInfo::exists(OVSupportFileManager::ovFileManager()->pathForApplicationFile(52))) {
            for (SignInFormView *form : forms()) {
                form->ssoButton->show();
                form->ssoArrow->show();
            }
            mSSOForm->errorLabel->show();
            mThinSSOForm->errorLabel->show();
            mSSOForm->editButton->setVisible(!mSSOForm->userName->isEnabled());
            mThinSSOForm->editButton->setVisible(mIsThinClient && !mThinSSOForm->userName->isEnabled());
        }
    }
    // The number 10 below is the length of "click here". In "Failed, Click here now" the match is
    // at 8, so the link covers characters 8 to 17, keeps its capital letter, and " now" follows
    // from 18. The message is cut up untranslated, as the position belongs to the original text.
    const qsizetype at = message.indexOf(QLatin1String("click here"), 0, Qt::CaseInsensitive);
    const QString adminText = QStringLiteral(
        "Admin has enabled two-factor authentication for your account. Sign in to your account via web and complete "
        "the verification process. Learn more");
    if (at >= 0) {
        const QString html = escaped(message.left(at)) + link(kProxyLink, message.mid(at, 10))
                             + escaped(message.mid(at + 10));
        setFailureLabels(html, true, mIsThinClient);
    } else if (message.contains(adminText, Qt::CaseInsensitive)) {
        configure2FAdminSignInText(message);
    } else {
        setFailureLabels(HCLocalizedString(message), false, mIsThinClient);
    }
    mSSOForm->errorLabel->show();
    mSSOForm->progress->hide();
}

void LoginViewController::configure2FAdminSignInText(const QString &text)
{
    // "Learn more" and "Sign in" become the links; the rest stays plain text.
    const QString base = HCLocalizedString(QStringLiteral("WebApplicationHostURL"));
    // Escaped before the search, which is harmless because the searched words hold only letters
    // and spaces. Replacing first would turn the new links into visible markup.
    QString html = escaped(HCLocalizedString(text));
    const struct {
        const char *words;
        const char *path;
    } links[] = {{"Learn more", "/help/Mac/two_step_verification"}, {"Sign in", "/orvane/login/loginForm"}};
    for (const auto &entry : links) {
        const QString words = QString::fromLatin1(entry.words);
        const qsizetype at = html.indexOf(words);
        // Only the first exact match becomes a link. If a translation lacks the words, the index
        // is -1 and the text simply stays without that link.
        if (at >= 0)
            html.replace(at, words.size(), link(base + QString::fromLatin1(entry.path), words));
    }
    setLabelText(mIsSSOUser ? mSSOForm->errorLabel : mForm->errorLabel, html, true);
}

QString LoginViewController::reactivationUser() const
{
    // For an SSO user a name in the SSO form wins over one in the password form. With "ann" in the
    // password form and "bob" in the SSO form, an SSO user gives "bob" and anyone else "ann".
    if (const QString typed = currentForm()->userName->text(); !typed.isEmpty())
        return mIsSSOUser && !currentSSOForm()->userName->text().isEmpty() ? currentSSOForm()->userName->text() : typed;
    if (const QString typed = currentSSOForm()->userName->text(); !typed.isEmpty())
        return typed;
    // Nothing typed: the account picked in the chooser, if any.
    if (const QString chosen = currentForm()->emailListBox->currentText(); !chosen.isEmpty())
        return chosen;
    return currentSSOForm()->emailListBox->currentText();
}

void LoginViewController::applyNameFieldRule()
{
    // At a first sign-in the name stays editable. Later, a name in either password form locks the
    // name field in all of them, and the different-user button becomes the way to change it, even
    // when both names are empty.
    if (mIsFirstTimeLogin)
        return;
    if (!mForm->userName->text().isEmpty() || !mThinForm->userName->text().isEmpty()) {
        for (SignInFormView *form : forms())
            form->userName->setEnabled(false);
    }
    offerDifferentUser();
}

// Swaps the SSO button for the switch-user button. Since the latter is then no longer hidden, the
// last check in finishFailureDisplay() does not bring the SSO button back.
void LoginViewController::offerDifferentUser()
{
    mForm->diffUserButton->show();
    mForm->diffUserButton->setEnabled(true);
    mForm->ssoButton->hide();
    mForm->ssoArrow->hide();
    mForm->switchUserButton->show();
    mThinForm->ssoButton->hide();
}

void LoginViewController::lockOut()
{
    mMismatchCount = 0;
    // As after any failure, a typed address is looked up again.
    mValidatorObj->setIsMapped(false);
    // The whole map is read, extended and written back so that lockouts of other names survive. A
    // name already in it gets a new start time, because insert() replaces the value under the same
    // key.
    QVariantMap entries = readLockoutFile();
    if (mIsSSOUser)
        showSSOLoginView(true);
    const QString name = mIsSSOUser ? currentSSOForm()->userName->text() : currentForm()->userName->text();
    entries.insert(lockoutKey(name), now());
    writeLockoutFile(entries);
    const QString locked = HCLocalizedString(QStringLiteral("Too many sign in attempts. Please try later."));
    setLabelText(mForm->errorLabel, locked, false);
    setLabelText(mSSOForm->errorLabel, locked, false);
    if (mIsThinClient) {
        setLabelText(mThinForm->errorLabel, locked, false);
        setLabelText(mThinSSOForm->errorLabel, locked, false);
    }
    // Converts seconds to milliseconds, so 300 seconds would become 300000. The cast comes before
    // the multiplication to keep it in 64 bits.
    scheduleRelease(name, qint64(kLockoutSeconds) * 1000);
    // loginValidationFailedWithError() returns right after a lockout and skips
    // restoreFormAfterFailure(), so the forms are reset here. The buttons are enabled because the
    // lockout is recorded per name, not by blocking the form.
    for (SignInFormView *form : forms()) {
        for (QWidget *control : std::initializer_list<QWidget *>{form->googleSignIn, form->ssoButton, form->loginButton,
                                                                  form->signUp, form->createAccount})
            control->setEnabled(true);
        form->progress->hide();
        form->statusLine->clear();
    }
    for (SSOSignInFormView *form : ssoForms()) {
        form->nonSSOButton->setEnabled(true);
        form->loginButton->setEnabled(true);
        form->editButton->setEnabled(true);
        form->editButton->hide();
        form->progress->hide();
    }
    enableUIForLogin();
}

void LoginViewController::onLinkActivated(const QString &target)
{
    // Tested first because the marker has no "://" and would otherwise be opened as a web address.
    if (target == kProxyLink) {
        // sender() is only set while a signal is being delivered, so a direct call to this method
        // would pass null here.
        openPreferences(sender());
        return;
    }
    openURL(QUrl(target.contains(QLatin1String("://")) ? target : QStringLiteral("https://") + target));
}

void LoginViewController::showSignInFailure(const QString &text)
{
    hideFloatingWindow();
    loginValidationFailedWithError(text);
    // Read after the failure has been handled, because showGeneralFailure() may have switched to
    // the SSO user. The form put into the container below must match that result.
    const bool sso = isSSOUser();
    // The next failure of the form offers the proxy settings.
    if (!sso)
        setShouldShowProxySetting(true);
    if (SignInTabs *tabs = mDelegate ? mDelegate->signInTabs() : nullptr) {
        tabs->mLoginContainerView()->show();
        tabs->setLoginContainerContent(sso ? mNewSSOLoginView() : mNewLoginView());
    }
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(
        sso ? QStringLiteral("Login:After getting error from multiple machine ids will set ssoview")
            : QStringLiteral("Login:After getting error from multiple machine ids will set loginview"),
        true);
}
