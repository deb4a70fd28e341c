#pragma once

#include "daemonlink/CoreOperation.h"

#include <QString>
#include <QVariantMap>

#include <optional>

// The restore view's side of a restore's "operationProgress" messages: what
// each message means, the running flags it moves, and the texts it shows.
// Plain values only; the view applies the result to its controls.
class RestoreProgressState {
public:
    enum class Step { Started, ProgressData, EnumerationCompleted, Retrying, Completed, Ignored };
    static Step stepOf(const QVariantMap &message);

    using Completion = CoreOperation::Completion;
    static Completion completionOf(const QVariantMap &message);
    // The status line a completion leaves.
    static QString completionText(Completion completion);

    // What a failure's error text asks for.
    enum class FailureAction { None, DeviceCheck, EncryptionAlert };
    static FailureAction failureActionFor(const QString &error);

    // The summary is for the console user who asked for it.
    static bool shouldDisplaySummary(const QVariantMap &message, const QString &consoleUser);
    static QString summaryText(const QVariantMap &statistics);

    // The panel's file line of one "progressData": the transfer-mode word
    // (none for a sync mode; else as an interface text), the path with a
    // leading "/", the size. Nothing without "filename".
    static std::optional<QString> fileLine(const QVariantMap &progressData);

    // The flags the messages move.
    bool isRestoreRunning = false;
    bool mOtherClient = false;
    bool shouldDisplayRestorePercentage = false;
    bool isInteractive = true;

    // A restore starts (a "started" message, a version start, or the first
    // message of a restore this view did not set up).
    void preBackup();
    // A completion, whatever its status.
    void postBackup();

    // What one progress-data message shows.
    struct Display {
        // The view was not set up for this restore: it starts first.
        bool startFirst = false;
        // Set up now: the indeterminate indicator runs until the file list
        // is complete.
        std::optional<bool> indeterminate;
        QString elapsed;
        std::optional<QString> percentage;
        std::optional<QString> miniPercentage;
        std::optional<QString> estimated;
        std::optional<QString> speed;
        std::optional<QString> fileLine;
        std::optional<qint64> totalFileCount;
    };
    Display progressData(const QVariantMap &operationData);
    // The enumeration completed; true: the view starts first.
    bool enumerationCompleted();
};
