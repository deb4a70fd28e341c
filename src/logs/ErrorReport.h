#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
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
// The last 20,480 characters of a file's text; empty when unreadable. Only
// the end of the file is read, however long the file is.
QString logTail(const QString &path);

// The logs the report carries: each section's header and file, and the
// folder whose "OVSync" files go in whole. Resolved where the account's
// files are known, on the main thread.
struct LogSources {
    QList<QPair<QString, QString>> sections;
    QString logsFolder;
};
LogSources logSources();
// The report's logs read from disk, on any thread: the sections' tails and
// the "OVSync" files, each part closed by its separator.
QString logsText(const LogSources &sources);

// The whole report for the form, with its logs read beforehand.
QString reportText(const Form &form, const QString &logs);
// The whole report for the form, its logs read here.
QString reportText(const Form &form);
// "EMAIL", "SUBJECT", "CONTENT" and "user_email", every value escaped.
QByteArray formBody(const Form &form, const QString &report);

} // namespace ErrorReport
