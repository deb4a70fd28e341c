#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class TestEnvironment;

// Drives the stand-in of the legacy accounts' rsync-flavoured utility
// (orvane-rsync-standin) for one test.
//
// Construction sets the two environment variables it reads (a record file
// and a script file under the test root) and makes its quota folder; the
// destructor unsets them. Without a script every transfer is done by the
// real rsync: the stand-in keeps "--chk-cancel=" and "--errlog-from=" to
// itself, hands every other argument on in order, and prints one bracketed
// progress line per file rsync reports. Script failures with script() or
// scriptEngine(), the dry run's files with scriptDryRun(), then read what it
// was given with received().
//
//   RsyncStandIn rsync(env);
//   rsync.scriptEngine(2, {RsyncStandIn::Run::failing(10, RsyncStandIn::errorLine("error in socket IO", 10))});
//   ... // engine two fails once, later runs of it transfer
//   rsync.received(RsyncStandIn::Kind::Transfer).at(0).arguments;
class RsyncStandIn {
public:
    // Exit code of a run ended by "3" in its cancel file.
    static constexpr int kCancelledExit = 20;

    // What one transfer run does, in this order: the stdout chunks, the
    // stderr chunks (also appended to the "--errlog-from=" file), the
    // error-log-only chunks; then the real rsync when `transfer`; then it
    // waits for "3" in the cancel file when holdUntilCancel; then it exits
    // with exitCode, or rsync's own code when none is given.
    struct Run {
        QList<QByteArray> stdoutChunks;
        QList<QByteArray> stderrChunks;
        QList<QByteArray> errLogChunks;
        bool transfer = true;
        std::optional<int> exitCode;
        bool holdUntilCancel = false;
        int pauseMs = 0;

        // The real rsync does the work (what every run does unscripted).
        static Run transferring();
        // No transfer: the error text on standard error and in the log.
        static Run failing(int exitCode, const QByteArray &errorText);
        // The transfer happens, then the run waits for its cancel file.
        static Run holding();
    };

    // What the "-j" (engine 1) or "-J" (engine 2) dry run writes into the
    // quota folder: by default the listed paths, no changed files, and the
    // listed files' bytes; then it exits with exitCode (0 when none).
    struct DryRun {
        std::optional<qint64> sizeBytes;
        std::optional<QStringList> list;
        QStringList incList;
        std::optional<int> exitCode;
    };

    enum class Kind { Transfer, DryRun, Search };

    // One run as the stand-in saw it.
    struct Received {
        Kind kind = Kind::Transfer;
        QStringList arguments;                // without argv[0]
        int engine = 0;                       // 1 or 2 from its files; 0 when neither
        std::optional<QString> rsyncPassword; // none when unset
        std::optional<QString> shell;         // "SHELL" of its environment
        QStringList filesFrom;                // the "--files-from=" list as it read it
        QStringList rsyncArguments;           // what a transfer handed to rsync
    };

    explicit RsyncStandIn(TestEnvironment &environment);
    ~RsyncStandIn();

    RsyncStandIn(const RsyncStandIn &) = delete;
    RsyncStandIn &operator=(const RsyncStandIn &) = delete;

    static QString executablePath();
    // The lines the utility writes for its errors.
    static QByteArray errorLine(const QString &what, int code);
    static QByteArray linkStatLine(const QString &path);

    // Transfer run n, over both engines, plays runs[n]; once they run out
    // the last one repeats.
    void script(const QList<Run> &runs);
    // The same, counted over one engine's runs only; takes precedence over
    // script() for that engine.
    void scriptEngine(int engine, const QList<Run> &runs);
    void scriptDryRun(int engine, const DryRun &dryRun);
    // A search whose remote argument contains `match` prints `stdoutText`.
    void answerSearch(const QString &match, const QByteArray &stdoutText, int exitCode = 0);

    // Where the dry run writes its three files ("/" for the real utility).
    QString quotaFolder() const { return mQuotaFolder; }

    QList<Received> received() const;
    QList<Received> received(Kind kind) const;
    void clearReceived();

private:
    void writeScript() const;

    QString mRecordPath;
    QString mScriptPath;
    QString mQuotaFolder;
    QJsonArray mRuns;
    QJsonObject mEngineRuns;
    QJsonObject mDryRuns;
    QJsonArray mSearches;
};
