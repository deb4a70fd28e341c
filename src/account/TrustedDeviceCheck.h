#pragma once

#include "account/CredentialFieldEncoder.h"
#include "account/VerificationCountdown.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>

#include <functional>

class TrustedDeviceWindow;

// Whether the account trusts this computer before an online restore: the
// trust question, the mailed one-time code and its modal window with the
// five-minute countdown. The restore view starts the restore on
// trustValidated and drops it when the window closes otherwise.
class TrustedDeviceCheck : public QObject {
    Q_OBJECT
public:
    // WaitEnded: the check's wait was ended as the application closed, and
    // nothing is to follow; Busy: a request of this check is still waiting.
    enum Answer { Failure = 0, Trusted = 1, NotTrusted = 2, WaitEnded = 3, Busy = 4 };
    using Beep = std::function<void()>;

    explicit TrustedDeviceCheck(QObject *parent = nullptr);
    ~TrustedDeviceCheck() override;

    void setBeep(Beep beep) { mBeep = std::move(beep); }
    void setRandomSource(CredentialFieldEncoder::RandomSource source) { mRandom = std::move(source); }
    TrustedDeviceWindow *twoStepVerificationWindow() const { return mWindow; }
    VerificationCountdown *countdown() const { return mCountdown; }
    bool isTrustDeviceValidated() const { return mIsTrustDeviceValidated; }
    // A request waits for the service, taking input: no second one starts.
    bool isRequestRunning() const { return mRequestRunning; }

    int checkForTrustedIP();
    // Sends a code; the first send also opens the window, whatever came back.
    bool sendTrustedOTPToEmail(bool resend);
    bool validateOtpCode(const QString &code);

    void showTwoFAWindow();
    void closeTwoFAWindow();
    void trustDevice();
    void resendCodeOnExpiry(bool resendNow);
    void updateTitleWithEmail(const QString &email);
    void setupTwoFactorComponents();
    void setupTimerExpireUIcomponents();
    void disable2FAControls();
    void enable2FAControls();
    void verificationCodeError(const QString &message);
    void verificationSuccessMessage(const QString &message);

signals:
    void trustValidated();
    // The window closed; validated: a good code closed it.
    void windowClosed(bool validated);

private:
    // A JSON request of the two credential fields (and the extra ones) to
    // the application host, one try; nothing when the gate refused or this
    // object went meanwhile.
    struct Sent;
    // False too when the wait was ended (mWaitEnded is then set).
    bool post(const QString &path, const QJsonObject &extra, const char *refusedTrace, Sent *sent);
    // Marks a request running while it lives; the check may go meanwhile.
    class Sending {
    public:
        explicit Sending(TrustedDeviceCheck *check);
        ~Sending();

    private:
        QPointer<TrustedDeviceCheck> mCheck;
    };
    void updateTimer(const QString &remaining);
    void codeChanged();

    QPointer<TrustedDeviceWindow> mWindow;
    VerificationCountdown *mCountdown = nullptr;
    CredentialFieldEncoder::RandomSource mRandom;
    Beep mBeep;
    bool mIsTrustDeviceValidated = false;
    bool mRequestRunning = false;
    // The last request's wait was ended from outside.
    bool mWaitEnded = false;
};
