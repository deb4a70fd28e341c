#pragma once

#include "engines/ZarnErrorRules.h"

#include <QChar>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// How the rsync-flavoured engine reads its utility's error text: what a text
// on standard error, an ended engine's error log and the run's collected
// errors mean for the run. The message rows, the account-level errors and
// the verification warning are the storage engine's own rules.
namespace OVRErrorRules {

// The message of the shared table, or the text itself when no row matches.
QString getErrorDescription(const QString &text);
// Texts naming one failed file: no restart of the engine for them.
bool containsFileFailureText(const QString &text);
// Every "rsync", in any case, replaced (the user sees this product's name).
QString replacingUtilityName(const QString &text, const QString &replacement);

// A text on standard error while the engine runs.
struct StreamError {
    QString shown;                 // the text with the utility's name replaced
    bool ignored = false;          // empty, or the run was stopped
    bool maintenance = false;      // sets the maintenance flag
    bool retry = false;            // sets the retry flag of the engine
    bool collect = false;          // the verification warning, kept for the end
    std::optional<QString> sessionLogMessage;
};
StreamError readStreamError(const QString &text, int exitStatus, bool stopped, bool maintenanceAlready);

// The error log of an ended engine.
struct ErrorLog {
    bool ignored = false;
    bool maintenance = false; // sets the flag and clears both retry flags
    bool retry = false;
    QString collected;        // appended to the run's error text
};
ErrorLog readErrorLog(const QString &text, const QString &executorPath, int exitStatus, bool stopped);

// Whether a text stops the run's next list; the quota flag always does.
bool ParseERROR(const QString &text, bool quotaExceeded);

// The run's collected error text read once at its end.
struct RunErrors {
    qint64 failureCount = 0;
    qint64 verificationFailedCount = 0;
    bool maintenance = false;
    QList<QPair<QString, QString>> failedFiles; // path, reason; one per path
    QStringList sessionLogLines() const;
};
RunErrors parseError(const QString &collected);

// The text between the first opening and the last closing character ("["
// and "]" without a delimiter, else the delimiter both times).
std::optional<QString> PathInBack(const QString &text, std::optional<QChar> delimiter = std::nullopt);

// Whether the runner's engine already completed the path (path -> size lists
// of the two engines). Engine one's entry is used up; an answer for engine
// two also takes the path off engine one's list.
bool containsFileInBackupFileLists(const QString &path, int engine, QHash<QString, qint64> &engineOne,
                                   const QHash<QString, qint64> &engineTwo);

} // namespace OVRErrorRules
