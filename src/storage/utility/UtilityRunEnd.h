#pragma once

#include <QString>
#include <QStringView>

// How one run of the transfer utility ended, judged once, by the runner that
// kept the run, for every owner of the run:
//
// - Succeeded: the utility ended by itself with status 0 and wrote no error
//   line;
// - ErrorLine: it wrote an error line ("ovzarn error: ...", "@ERROR: ...",
//   "ERROR: ...", "rsync error: ...") on either stream, whatever its status;
// - FailureStatus: it ended by itself with another status;
// - Crashed: it died of a signal this side did not send (a crash, the
//   out-of-memory killer, another user's kill);
// - Cancelled: this side stopped it (a cancel, a time limit, a replacement);
// - NotRun: it never ran or its output could not be kept (an argument list
//   refused, a failed start, a chunk file that could not be written).
//
// An owner reads the verdict first and adds only what its own output means:
// output of a run that is not sound is never a complete result.
class UtilityRunEnd {
public:
    enum class Kind { Succeeded, ErrorLine, FailureStatus, Crashed, Cancelled, NotRun };

    // What the runner saw of the child's end.
    struct Exit {
        bool ran = true;          // it started and its output was kept
        bool stopped = false;     // this side asked it to stop
        bool crashed = false;     // it did not exit by itself
        int status = 0;           // its exit status, when it exited
    };

    // Reads a run's streams as they come, for the error lines that decide
    // its end; one per run.
    class Watch {
    public:
        void restart() { *this = Watch(); }
        // Complete lines of standard output or of standard error.
        void readOutput(QStringView lines) { take(lines, &mOutputLine); }
        void readError(QStringView lines) { take(lines, &mErrorLine); }
        // The verdict; errorText is the run's collected error text.
        UtilityRunEnd judge(const Exit &exit, const QString &errorText) const;

    private:
        static void take(QStringView lines, QString *first);
        QString mOutputLine;
        QString mErrorLine;
    };

    static const QString kCrashedMessage;
    static const QString kCancelledMessage;
    static const QString kNotRunMessage;
    // "%1" is the status.
    static const QString kFailureStatusMessage;

    // A run that has not been judged: not sound, and not run.
    UtilityRunEnd() = default;

    Kind kind() const { return mKind; }
    bool isSound() const { return mKind == Kind::Succeeded; }
    bool isCancelled() const { return mKind == Kind::Cancelled; }
    // The exit status (only meaningful when the child exited by itself).
    int status() const { return mStatus; }
    // The error line that ended the run came on standard output alone.
    bool errorLineOnOutputOnly() const { return mErrorLineOnOutputOnly; }
    // What the user is told of a run that is not sound: the utility's own
    // error text when it wrote one, else its error line, else what the kind
    // says. Empty for a sound run.
    QString cause() const { return mCause; }
    // The kind in a few words, for trace lines.
    QString kindText() const;

    // A line the utility writes only when it gives up on what it was asked
    // (not an item's failure, which the owners read themselves).
    static bool isErrorLine(QStringView line);

    // The text's first line that is not blank, trimmed: what a view shows of
    // a cause, or of an answer that answered something else.
    static QString firstLineOf(const QString &text);
    // A view's failure text followed, after the separator, by "Reason: " and
    // the cause's first line; the failure alone when the cause is blank.
    static QString withReason(const QString &failure, const QString &cause, QChar separator);

    // A verdict built from its parts (the runners that keep no streams, and
    // the answers of a legacy script, which end the same ways).
    static UtilityRunEnd of(Kind kind, int status, const QString &errorLine, const QString &errorText);

private:
    Kind mKind = Kind::NotRun;
    int mStatus = -1;
    bool mErrorLineOnOutputOnly = false;
    QString mCause = kNotRunMessage;
};
