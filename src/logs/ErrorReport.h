#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The support request's rules without widgets: the form's checks, the report
// text with the computer's details, the quota and the tails of the logs, and
// the form body posted to the service.
namespace ErrorReport {

struct Form {
    QString userName;
    QString email;
    QString phone;
    QString ticket;
    QString subject;
    QString message;
};

inline constexpr qsizetype kTailCharacters = 20480;

// The alert that refuses the form; nullopt when it may be sent.
std::optional<QString> validationMessage(const Form &form);
// The user name of the last sign-in; nullopt when nobody has signed in.
std::optional<QString> lastSignInUserName();
// The last 20,480 characters of a file's text; empty when unreadable.
QString logTail(const QString &path);
// The whole report for the form.
QString reportText(const Form &form);
// "EMAIL", "SUBJECT", "CONTENT" and "user_email", every value escaped.
QByteArray formBody(const Form &form, const QString &report);

} // namespace ErrorReport
