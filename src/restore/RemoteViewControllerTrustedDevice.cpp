#include "restore/RemoteViewController.h"

#include "account/TrustedDeviceCheck.h"
#include "account/TrustedDeviceWindow.h"
#include "foundation/config/HCLocalizedString.h"
#include "session/Session.h"

// Before an online restore the account must trust this computer.

TrustedDeviceCheck *RemoteViewController::trustedDeviceCheck()
{
    if (!mTrustedDeviceCheck) {
        mTrustedDeviceCheck = new TrustedDeviceCheck(this);
        connect(mTrustedDeviceCheck, &TrustedDeviceCheck::trustValidated, this,
                [this] { sendDaemonOperationDataFortype(mRestoreOperationType); });
        connect(mTrustedDeviceCheck, &TrustedDeviceCheck::windowClosed, this, [this](bool validated) {
            if (!validated)
                resetRestoreControls();
        });
    }
    return mTrustedDeviceCheck;
}

void RemoteViewController::startRestoreOperationWithType(int kind)
{
    TrustedDeviceCheck *check = trustedDeviceCheck();
    if (QWidget *window = check->twoStepVerificationWindow(); window->isVisible()) {
        window->raise();
        window->activateWindow();
        return;
    }
    // The check of an earlier press still waits, taking input.
    if (check->isRequestRunning())
        return;
    mRestoreOperationType = kind;
    if (!mIsLocalDiskRestore()) {
        const QPointer<RemoteViewController> self(this);
        const int answer = check->checkForTrustedIP();
        if (!self)
            return;
        switch (answer) {
        case TrustedDeviceCheck::Trusted:
            break;
        case TrustedDeviceCheck::NotTrusted:
            // The window takes over; a good code starts the restore.
            check->sendTrustedOTPToEmail(false);
            return;
        case TrustedDeviceCheck::WaitEnded:
        case TrustedDeviceCheck::Busy:
            // The application is closing, or the earlier check goes on.
            return;
        default:
            if (Session *session = this->session())
                session->askUser(HCLocalizedString(QStringLiteral("Failed to continue with restore. Try again.")),
                                 {HCLocalizedString(QStringLiteral("OK"))});
            resetRestoreControls();
            return;
        }
    }
    sendDaemonOperationDataFortype(kind);
}
