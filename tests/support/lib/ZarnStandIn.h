#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

class TestEnvironment;

// Drives the transfer-utility stand-in (orvane-zarn-standin) for one test.
//
// Construction points "ExecuterPathZarn" and "ExecuterPathDedupZarn" of the
// test's environment at the stand-in and sets the two environment variables
// it reads (a record file and a script file under the test root); the
// destructor unsets them. Script the runs with script(), run the code under
// test, then read what the stand-in received with received().
//
//   ZarnStandIn zarn(env);
//   zarn.script({ZarnStandIn::Run::failing("ovzarn: getaddrinfo failed\n"),
//                ZarnStandIn::Run::printing({"<item fname=\"a\" />\n"})});
//   ... // run the utility twice
//   zarn.received().at(1).effectiveArguments();
class ZarnStandIn {
public:
    // What one run of the stand-in does, in this order: write the chunks of
    // errFile and outFile into the files named by "--e=" and "--o=", then
    // the stdout chunks, then the stderr chunks (each chunk flushed, with
    // pauseMs between chunks), then crash, hang or exit with exitCode.
    struct Run {
        QList<QByteArray> stdoutChunks;
        QList<QByteArray> stderrChunks;
        QList<QByteArray> outFileChunks;
        QList<QByteArray> errFileChunks;
        int exitCode = 0;
        bool hang = false;
        bool crash = false;
        int pauseMs = 30;
        // An engine transfer over the "--files-from=" list (see
        // ZarnStandInMain.cpp): results by path ("done", "sync",
        // "fail:<text>"), the result of any other path, a pause per path, and
        // whether it then waits for the cancel file to read "3".
        struct Transfer {
            QMap<QString, QString> results;
            QString fallback = QStringLiteral("done");
            int pathPauseMs = 0;
            bool holdUntilCancel = false;
        };
        std::optional<Transfer> transfer;

        static Run printing(const QList<QByteArray> &stdoutChunks, int exitCode = 0);
        static Run failing(const QByteArray &stderrText, int exitCode = 1);
        static Run hanging();
        static Run crashing();
        static Run transferring(const Transfer &transfer, int exitCode = 0);
    };

    // One run as the stand-in saw it.
    struct Received {
        QStringList arguments;          // its argument vector, without argv[0]
        QString argumentFile;           // the "--utf8-cmd=" file; empty when none
        QString argumentFileContent;    // read at start, before it could be removed
        int argumentFileMode = -1;      // permission bits of that file
        QString rsyncPassword;          // "RSYNC_PASSWORD" of its environment
        QStringList filesFrom;          // the "--files-from=" list as it read it
        // The arguments the utility acts on: the lines of the argument file
        // in the argument-file form, else the vector itself.
        QStringList effectiveArguments() const;
    };

    explicit ZarnStandIn(TestEnvironment &environment);
    ~ZarnStandIn();

    ZarnStandIn(const ZarnStandIn &) = delete;
    ZarnStandIn &operator=(const ZarnStandIn &) = delete;

    static QString executablePath();

    // Run n plays runs[n]; once they run out the last one repeats. Without a
    // script every run prints nothing and exits 0.
    void script(const QList<Run> &runs);
    // String-encoding runs answered by input instead of by the script: each
    // writes the answer given for the text after its "--string-encode="
    // (nothing for an input not given) and takes no turn of the scripted
    // runs.
    void answerEncodings(const QMap<QString, QByteArray> &answers);
    // Runs whose arguments hold every text of when (each inside some
    // argument) play run, whatever their order; a later answer that matches
    // wins over an earlier one. They take no turn of the scripted runs.
    void answer(const QStringList &when, const Run &run);
    // Drops every answer: all runs play the script again.
    void clearAnswers();
    QList<Received> received() const;
    void clearReceived();

    QString recordPath() const { return mRecordPath; }
    QString scriptPath() const { return mScriptPath; }

private:
    QString mRecordPath;
    QString mScriptPath;
    QJsonArray mRuns;
    QJsonObject mEncodings;
    QJsonArray mAnswers;
    void writeScript() const;
};
