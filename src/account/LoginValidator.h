#pragma once

#include "account/CredentialFieldEncoder.h"
#include "account/DirectRequest.h"
#include "foundation/core/DelegatePointer.h"
#include "foundation/net/ScriptURLConnectionDelegate.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <optional>

class LoginValidatorDelegateProtocol;
class ScriptURLConnection;
struct URLRequest;

// Runs the requests of a sign-in against the account server and turns each
// reply into exactly one outcome for its delegate; also sends the request
// that configures a new account's encryption and the two-step requests.
class LoginValidator : public QObject, public ScriptURLConnectionDelegate {
    Q_OBJECT
public:
    explicit LoginValidator(QObject *parent = nullptr);
    ~LoginValidator() override;

    void setDelegate(LoginValidatorDelegateProtocol *delegate);
    LoginValidatorDelegateProtocol *delegate() const;

    // Checks the input and, from the event loop, runs the sign-in.
    void validateLoginPassword(const QString &userName, const QString &password);
    void validateUser();
    QString mapEmailToUsername();
    void getHalcoveDetailsForUser();
    void parseValidationOutput(const QByteArray &data);
    QVariantMap checkForLocalPrivateCloud(const QVariantMap &reply);
    bool checkforAnyScheduledJobForUser(const QString &userName) const;
    void configureAccountOnServerServerIPWithAccountTypeKey(const QString &server, const QString &serverIP,
                                                            const QString &accountType, const QString &key);
    void parseConfigurationOutput(const QByteArray &data);
    void validateZarnUser() {}

    // Two-step verification.
    void twoStepVerification();
    bool checkFor2FAEnabled();
    bool isTwoFactorAuthenticationEnabled(bool alternateEmail);
    bool validateOTPCode(const QString &code);
    bool isTwoFactorAuthenticationVerifyForCode(const QString &code);
    bool is2FAAuthenticationIsDone() const;
    void verificationCodeError(const QString &message);
    // A two-step request waits for the service, taking input: its window
    // starts no second one meanwhile.
    bool isTwoStepRequestRunning() const { return mTwoStepRequestRunning; }
    // The last two-step request ended because its wait was ended (its
    // window or the application closed): it had no outcome, and its caller
    // shows nothing of it.
    bool wasWaitEnded() const { return mWaitEnded; }

    bool isMapped() const { return mIsMapped; }
    void setIsMapped(bool value) { mIsMapped = value; }
    QString mEmailID() const { return mEmail; }
    void setMEmailID(const QString &email) { mEmail = email; }
    bool isSSOUser() const { return mIsSSOUser; }
    void setIsSSOUser(bool value) { mIsSSOUser = value; }
    bool isZarnUser() const { return mIsZarnUser; }
    void setIsZarnUser(bool value) { mIsZarnUser = value; }
    bool isJsonData() const { return mIsJsonData; }
    void setIsJsonData(bool value) { mIsJsonData = value; }
    int twoStepVerificationType() const { return mTwoStepVerificationType; }
    void setTwoStepVerificationType(int value) { mTwoStepVerificationType = value; }
    void updateIsAlterEmail(bool value) { mIsAlternateEmail = value; }
    bool readIsAlterEmail() const { return mIsAlternateEmail; }

    QString userName() const { return mUserName; }
    QString password() const { return mPassword; }

    // Each request's credential encoding draws from this source; tests give
    // their own bytes.
    void setRandomSource(CredentialFieldEncoder::RandomSource source) { mRandom = std::move(source); }
    CredentialFieldEncoder::RandomSource randomSource() const { return mRandom; }

    // The generic failure text of a sign-in.
    static QString genericFailureText();
    // Why no sign-in can reach the service when its root certificate cannot
    // be used (missing, unreadable for this user, or where another user
    // could have replaced it); empty when it can.
    static QString pinnedRootFailureText();
    // The failure text of a sign-in that did not get through: the
    // certificate's, else the generic one.
    static QString connectionFailureText();
    // The failure text of an empty user name, built again by the form to
    // tell it apart.
    static QString nameMissingText();
    // Whether a typed or served name may become one path component.
    static bool isUsableName(const QString &name);

    // ScriptURLConnectionDelegate
    void ConnectionDidReceivedDataConnection(const QByteArray &data, ScriptURLConnection *connection) override;
    void connectionFailedWithErrorConnection(const ConnectionError &error, ScriptURLConnection *connection) override;

private:
    // The proxy trust gate may wait in an event loop: Gone when this
    // validator was deleted meanwhile.
    enum class Gate { Open, Closed, Gone };
    // Gone too when the check's wait was ended (mWaitEnded is then set).
    Gate askTrustGate();
    // A two-step request, waited for taking input; nothing when this
    // validator went or the wait was ended meanwhile (mWaitEnded).
    std::optional<DirectRequest::Result> sendTwoStepRequest(const QString &path, const QByteArray &body);
    void fail(const QString &message);
    void failFromSavedReply(const QString &savedStatus, const QString &fallbackTrace);
    bool applyDecisionRow(QVariantMap &reply, bool *isPrivateCloudLocalIP);
    void acceptReply(QVariantMap reply, bool isPrivateCloudLocalIP);
    void writeSavedAccountReply(const QVariantMap &reply) const;
    QVariantMap savedAccountReply() const;
    // The account whose sign-in was remembered last; empty when none.
    static QString lastSignedInAccount();
    void configurationFailed();
    static void trace(const QString &text);
    static URLRequest accountRequest(const QString &path, const QByteArray &body);

    DelegatePointer<LoginValidatorDelegateProtocol> mDelegate;
    QString mUserName;
    QString mPassword;
    QString mEmail;
    // The name of the accepted reply, under which the trust record lives.
    QString mTrustUserName;
    QPointer<ScriptURLConnection> mValidatorConnectionObj;
    QPointer<ScriptURLConnection> mConfigureConnectionObj;
    QString mConfigureUserName;
    bool mIsMapped = false;
    bool mIsSSOUser = false;
    bool mIsZarnUser = true;
    bool mIsJsonData = true;
    qint32 mTwoStepVerificationType = 0;
    bool mIsAlternateEmail = false;
    // The wait of the private-cloud lookup, of a two-step request or of
    // the proxy check before them was ended from outside.
    bool mWaitEnded = false;
    bool mTwoStepRequestRunning = false;
    CredentialFieldEncoder::RandomSource mRandom;
};
