#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

// What the sign-in engine tells the sign-in controller. Every pass of a
// sign-in ends in exactly one of loginFoundAssociatedAccounts,
// loginValidationFailedWithError, loginValidationSuccessful, or a wait for
// the two-step windows. The two-step window calls have empty bodies here so
// that a controller without those windows still links.
class LoginValidatorDelegateProtocol {
public:
    virtual ~LoginValidatorDelegateProtocol() = default;

    virtual void userValidationDidStart() {}
    virtual void handleUIPostLoginScript() {}
    virtual bool isGoogleSignedUser() { return false; }
    virtual void loginFoundAssociatedAccountsForEmail(const QStringList &accounts, const QString &email) = 0;
    virtual void loginValidationFailedWithError(const QString &message) = 0;
    virtual void loginValidationSuccessful(const QVariantMap &userDetails) = 0;
    virtual void updateUserInfoWthAccountStatus(const QString &status) { Q_UNUSED(status); }
    virtual void updateUserInfoWthConfigStatus(const QString &status) { Q_UNUSED(status); }
    virtual void setIsPerformLoginDone(bool done) { Q_UNUSED(done); }
    virtual void setUserDetailsForVerificationCode(const QVariantMap &userDetails) = 0;
    virtual void accountConfigurationSuccessful(const QString &userName) { Q_UNUSED(userName); }
    virtual void accountConfigurationDidFailWithErrorForUser(const QString &message, const QString &userName)
    {
        Q_UNUSED(message);
        Q_UNUSED(userName);
    }

    // Two-step verification.
    virtual void loginPostCodeVerification() = 0;
    virtual void updateTitleAndSubTitle(const QString &title, const QString &subTitle)
    {
        Q_UNUSED(title);
        Q_UNUSED(subTitle);
    }
    virtual void showTwoFactorAuthView() {}
    virtual void showTwoFactorOnetimeCodeView() {}
    virtual void showVerificatoinCodeError(const QString &message) { Q_UNUSED(message); }
    virtual void enable2FAControls() {}
    virtual void setTwoFactorErrorText(const QString &text) { Q_UNUSED(text); }
    virtual QString twoFactorErrorText() const { return QString(); }
};
