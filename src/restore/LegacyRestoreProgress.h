#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The older typed "Progress" messages of a restore: the state words, the
// jobs a finished restore leaves the running list, the failure classes and
// the summary. Plain values only; the restore view applies them.
class LegacyRestoreProgress {
public:
    enum class State {
        Start,
        SizeCalculated,
        InProgress,
        Success,
        FailWithError,
        Cancel,
        FailWithOverQuota,
        BandwidthChanged,
        Elapsedtime,
        Retry,
        Other
    };
    static State stateOf(const QString &word);
    // The ending states take the restore's jobs off the running list first.
    static bool removesJobs(State state);
    static QStringList jobsToRemove(bool interactive, bool driveRestore);

    enum class ErrorKind { Ordinary, Device, Encryption };
    struct Failure {
        ErrorKind kind = ErrorKind::Ordinary;
        QString message;
    };
    static Failure classify(const QString &error);

    // "hh:mm:ss" of whole seconds, hours not wrapped.
    static QString elapsedText(qint64 seconds);
    // The summary of a successful restore; now: the end time.
    static QString summaryText(const QVariantMap &progress, qint64 filesConsidered, const QDateTime &now,
                               const QString &operationText = QString());
    // The summary is for the console user's own, local start.
    static bool isOwnLocalStart(const QVariantMap &progress, const QString &consoleUser);
};
