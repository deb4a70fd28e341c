#include "account/LoginViewController.h"

// What the two-step verification asks of the sign-in controller.

void LoginViewController::updateTitleAndSubTitle(const QString &title, const QString &subTitle)
{
    mTwoFactorTitle = title;
    mTwoFactorSubTitle = subTitle;
}

void LoginViewController::showTwoFactorAuthView() {}

void LoginViewController::showTwoFactorOnetimeCodeView() {}

void LoginViewController::showVerificatoinCodeError(const QString &message)
{
    Q_UNUSED(message);
}

void LoginViewController::enable2FAControls() {}

void LoginViewController::closeTwoStepWindowsOnSuccess()
{
    mIsFromLoginSuccess = true;
}
