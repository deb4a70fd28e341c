/*
 * Stands in for the sign-in controller on the engine's side and writes down what it is told. Most
 * callbacks append a short tagged string to events, so a test can compare the order of calls,
 * while messages, details and accounts are also kept in full. The details for a code check are
 * held back until loginPostCodeVerification() turns them into a success. The error text is plain
 * storage that the engine can set and read again.
 */
#pragma once

#include "account/LoginValidatorDelegateProtocol.h"

#include <QStringList>
#include <QVariantMap>

// A sign-in controller that records what the engine tells it, in order.
struct RecordingSignIn : LoginValidatorDelegateProtocol {
    QStringList events;
    QStringList failures;
    QList<QVariantMap> successes;
    QStringList accounts;
    QString email;
    QVariantMap kept;
    QString errorText;

    // Counts the ends a sign-in has come to. One failure, one success and a list of two accounts
    // give 1 + 1 + 1 = 3: the list counts once whatever its length, and an empty one counts as
    // nothing.
    int outcomes() const { return int(failures.size() + successes.size()) + (accounts.isEmpty() ? 0 : 1); }

    void loginFoundAssociatedAccountsForEmail(const QStringList &found, const QString &typed) override
    {
        // A later call replaces the earlier list and address, though events still shows both
        // calls.
        accounts = found;
        email = typed;
        events << QStringLiteral("accounts");
    }
    void loginValidationFailedWithError(const QString &message) override
    {
        failures << message;
        events << QStringLiteral("failed");
    }
    void loginValidationSuccessful(const QVariantMap &details) override
    {
        successes << details;
        events << QStringLiteral("success");
    }
    void updateUserInfoWthAccountStatus(const QString &status) override { events << QStringLiteral("status:") + status; }
    void updateUserInfoWthConfigStatus(const QString &status) override { events << QStringLiteral("config:") + status; }
    // Leaves no event, so a test looks at kept to see that the details arrived.
    void setUserDetailsForVerificationCode(const QVariantMap &details) override { kept = details; }
    // Goes through the normal success path, so it adds to successes and events; with no details
    // set before, the success carries an empty map.
    void loginPostCodeVerification() override { loginValidationSuccessful(kept); }
    void accountConfigurationSuccessful(const QString &user) override { events << QStringLiteral("configured:") + user; }
    void accountConfigurationDidFailWithErrorForUser(const QString &message, const QString &user) override
    {
        // The user comes first here although it is the second parameter: user ann and message "no"
        // give "configfailed:ann:no".
        events << QStringLiteral("configfailed:") + user + QLatin1Char(':') + message;
    }
    void updateTitleAndSubTitle(const QString &title, const QString &sub) override
    {
        events << QStringLiteral("title:") + title + QLatin1Char('|') + sub;
    }
    void showTwoFactorAuthView() override { events << QStringLiteral("codeWindow"); }
    void showTwoFactorOnetimeCodeView() override { events << QStringLiteral("oneTimeWindow"); }
    void showVerificatoinCodeError(const QString &message) override { events << QStringLiteral("codeError:") + message; }
    void enable2FAControls() override { events << QStringLiteral("enable"); }
    // Also leaves no event; the text is read back from errorText or the getter below.
    void setTwoFactorErrorText(const QString &text) override { errorText = text; }
    QString twoFactorErrorText() const override { return errorText; }
};
