#include "account/LoginViewController.h"

#include "account/LoginValidator.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/core/TextExtensions.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "shell/OVMainController.h"

#include <QDesktopServices>

// A sign-in that failed: the count toward the lockout, the text in the
// form (with links for some texts) and the form made usable again.

namespace {

const QString kProxyLink = QStringLiteral("orvane:proxy-settings");

QString escaped(const QString &text)
{
    QString html = text.toHtmlEscaped();
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return html;
}

QString link(const QString &target, const QString &text)
{
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(target.toHtmlEscaped(), escaped(text));
}

} // namespace

void LoginViewController::loginValidationFailedWithError(const QString &message)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(
        QStringLiteral("Login failed with eroor %1").arg(message), false);
    mNewLoginView();
    enableUIForLogin();
    ++mMismatchCount;
    if (mMismatchCount >= quint64(kFailuresBeforeLockout)) {
        lockOut();
        return;
    }
    mValidatorObj->setIsMapped(false);
    mIsAutoLogin = false;
    mIsLoginThroughGoogle = false;
    if (mStatusLine)
        mStatusLine->clear();
    showFailureText(message);

    mShouldDisplayError = true;
    if (!mIsSSOUser) {
        if (mDelegate)
            mDelegate->loginFailed();
    } else {
        showSSOLoginFailedMessage();
        if (mPasswordField)
            mPasswordField->clear();
        if (mDelegate)
            mDelegate->loginFailed();
    }
    if (mIsFirstTimeLogin) {
        mDiffUserBtn->hide();
        mUserField->setEnabled(true);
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
    label->setOpenExternalLinks(false);
    label->setText(text);
    label->show();
}

void LoginViewController::showFailureText(const QString &message)
{
    QLabel *label = mIsSSOUser && mSSOError ? mSSOError.data() : mError.data();
    const QString site = webSiteHost();
    const QString nameMissing =
        QStringLiteral("Enter your %1 username/email address. If you do not have an account, visit ")
            .arg(HCLocalizedString(QStringLiteral("ApplicationFullName")))
        + site + QStringLiteral(" to subscribe.");
    const QString base = HCLocalizedString(QStringLiteral("WebApplicationHostURL"));

    if (message == nameMissing) {
        setLabelText(label,
                     escaped(QStringLiteral("Enter your Orvane username/email address. If you do not have an account, visit "))
                         + link(base, QStringLiteral(" ") + site) + escaped(QStringLiteral(" to subscribe.")),
                     true);
        return;
    }
    if (message == QLatin1String("oldAccountErrorMsg")) {
        setLabelText(label,
                     escaped(QStringLiteral("This account has been created prior to 11-23-2011. "))
                         + link(base + QStringLiteral("/downloads/DuzizodudIri.dmg"), QStringLiteral("Click here"))
                         + escaped(QStringLiteral(" to download the compatible version of the application")),
                     true);
        return;
    }
    const bool expired = message.contains(QLatin1String("Reason: Account has expired"));
    if (message.contains(QLatin1String("Reason: Account has been canceled"))
        || message.contains(QLatin1String("Reason: Account has been cancelled")) || expired) {
        QString html = escaped(HCLocalizedString(message));
        if (!expired) {
            const QString user = reactivationUser();
            const QString target = user.isEmpty()
                                       ? site
                                       : base + QStringLiteral("/orvane/static/reactivationRequest?user=")
                                             + TextExtensions::stringByAddingRFC3875PercentEscapesUsingEncodingForKey(user);
            html += QStringLiteral(" ") + link(target, QStringLiteral("Contact support to re-activate your account."));
        }
        setLabelText(label, html, true);
        applyNameFieldRule();
        return;
    }
    if (message.contains(QLatin1String("Reason: Device Id invalid"))) {
        setLabelText(label, message, false);
        if (!mIsFirstTimeLogin)
            applyNameFieldRule();
        return;
    }
    if (message.isEmpty())
        return;
    if (wifiDeviceTakesOverFailure())
        return;
    showGeneralFailure(message);
}

void LoginViewController::showGeneralFailure(const QString &message)
{
    applyNameFieldRule();
    QLabel *label = mIsSSOUser && mSSOError ? mSSOError.data() : mError.data();
    const qsizetype at = message.indexOf(QLatin1String("click here"), 0, Qt::CaseInsensitive);
    const QString adminText = QStringLiteral(
        "Admin has enabled two-factor authentication for your account. Sign in to your account via web and complete "
        "the verification process. Learn more");
    if (at >= 0) {
        const QString html = escaped(message.left(at)) + link(kProxyLink, message.mid(at, 10))
                             + escaped(message.mid(at + 10));
        setLabelText(label, html, true);
    } else if (message.contains(adminText, Qt::CaseInsensitive)) {
        configure2FAdminSignInText(message);
    } else {
        setLabelText(label, HCLocalizedString(message), false);
    }
}

void LoginViewController::configure2FAdminSignInText(const QString &text)
{
    setLabelText(mIsSSOUser && mSSOError ? mSSOError.data() : mError.data(), HCLocalizedString(text), false);
}

QString LoginViewController::reactivationUser() const
{
    if (mUserField && !mUserField->text().isEmpty())
        return mIsSSOUser && mSSOUserField && !mSSOUserField->text().isEmpty() ? mSSOUserField->text()
                                                                               : mUserField->text();
    if (mSSOUserField && !mSSOUserField->text().isEmpty())
        return mSSOUserField->text();
    return QString();
}

void LoginViewController::applyNameFieldRule()
{
    if (mIsFirstTimeLogin)
        return;
    if ((mUserField && !mUserField->text().isEmpty()) || (mSSOUserField && !mSSOUserField->text().isEmpty())) {
        if (mUserField)
            mUserField->setEnabled(false);
        if (mSSOUserField)
            mSSOUserField->setEnabled(false);
    }
    if (mDiffUserBtn) {
        mDiffUserBtn->show();
        mDiffUserBtn->setEnabled(true);
    }
}

void LoginViewController::lockOut()
{
    mMismatchCount = 0;
    if (mIsSSOUser)
        showSSOLoginView(true);
    const QString name = mIsSSOUser && mSSOUserField ? mSSOUserField->text() : mUserField->text();
    QVariantMap entries = readLockoutFile();
    entries.insert(name, now());
    writeLockoutFile(entries);
    const QString locked = HCLocalizedString(QStringLiteral("Too many sign in attempts. Please try later."));
    setLabelText(mError, locked, false);
    setLabelText(mSSOError, locked, false);
    scheduleRelease(name, qint64(kLockoutSeconds) * 1000);
    if (mStatusLine) {
        mStatusLine->clear();
        mStatusLine->hide();
    }
    enableUIForLogin();
}

void LoginViewController::onLinkActivated(const QString &target)
{
    if (target == kProxyLink) {
        openPreferences();
        return;
    }
    const QUrl page(target.contains(QLatin1String("://")) ? target : QStringLiteral("https://") + target);
    if (mPageOpener)
        mPageOpener(page);
    else
        QDesktopServices::openUrl(page);
}
