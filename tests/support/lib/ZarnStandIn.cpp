#include "ZarnStandIn.h"
#include "TestBuildPaths.h"

#include "StandInRecord.h"
#include "TestEnvironment.h"

#include "platform/AtomicFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>


ZarnStandIn::Run ZarnStandIn::Run::printing(const QList<QByteArray> &stdoutChunks, int exitCode)
{
    Run run;
    run.stdoutChunks = stdoutChunks;
    run.exitCode = exitCode;
    return run;
}

ZarnStandIn::Run ZarnStandIn::Run::failing(const QByteArray &stderrText, int exitCode)
{
    Run run;
    run.stderrChunks = {stderrText};
    run.exitCode = exitCode;
    return run;
}

ZarnStandIn::Run ZarnStandIn::Run::hanging()
{
    Run run;
    run.hang = true;
    return run;
}

ZarnStandIn::Run ZarnStandIn::Run::crashing()
{
    Run run;
    run.crash = true;
    return run;
}

ZarnStandIn::Run ZarnStandIn::Run::transferring(const Transfer &transfer, int exitCode)
{
    Run run;
    run.transfer = transfer;
    run.exitCode = exitCode;
    // The pause between output chunks is turned off here; a transfer is paced by its own
    // pathPauseMs.
    run.pauseMs = 0;
    return run;
}

QStringList ZarnStandIn::Received::effectiveArguments() const
{
    if (argumentFile.isEmpty())
        return arguments;
    // One argument per line, with empty lines kept: content ending in a newline gives an empty
    // last argument.
    return argumentFileContent.split(QLatin1Char('\n'));
}

ZarnStandIn::ZarnStandIn(TestEnvironment &environment)
    : mRecordPath(environment.root() + QStringLiteral("/zarn-record.jsonl"))
    , mScriptPath(environment.root() + QStringLiteral("/zarn-script.json"))
{
    // Both keys name the same executable, so runs started through either share one script and one
    // record.
    environment.setKey(QStringLiteral("ExecuterPathZarn"), executablePath());
    environment.setKey(QStringLiteral("ExecuterPathDedupZarn"), executablePath());
    qputenv("ORVANE_ZARN_RECORD", QFile::encodeName(mRecordPath));
    qputenv("ORVANE_ZARN_SCRIPT", QFile::encodeName(mScriptPath));
}

ZarnStandIn::~ZarnStandIn()
{
    qunsetenv("ORVANE_ZARN_RECORD");
    qunsetenv("ORVANE_ZARN_SCRIPT");
}

QString ZarnStandIn::executablePath()
{
    return testStandInsDir() + QStringLiteral("/orvane-zarn-standin");
}

namespace {

// Turns a run into the JSON object that the script file holds for it, used for scripted runs and
// for answers alike.
QJsonObject runObject(const ZarnStandIn::Run &run)
{
    QJsonObject transfer;
    if (run.transfer) {
        QJsonObject results;
        for (auto it = run.transfer->results.cbegin(); it != run.transfer->results.cend(); ++it)
            results.insert(it.key(), it.value());
        transfer = {{QStringLiteral("results"), results},
                    {QStringLiteral("default"), run.transfer->fallback},
                    {QStringLiteral("pathPauseMs"), run.transfer->pathPauseMs},
                    {QStringLiteral("holdUntilCancel"), run.transfer->holdUntilCancel}};
    }
    // The chunks go in as base64 because they may hold any bytes, while JSON strings hold only
    // text. A run without a transfer gets a null there, not an empty object.
    return QJsonObject{
        {QStringLiteral("transfer"), run.transfer ? QJsonValue(transfer) : QJsonValue()},
        {QStringLiteral("stdout"), StandInRecord::base64Chunks(run.stdoutChunks)},
        {QStringLiteral("stderr"), StandInRecord::base64Chunks(run.stderrChunks)},
        {QStringLiteral("outFile"), StandInRecord::base64Chunks(run.outFileChunks)},
        {QStringLiteral("errFile"), StandInRecord::base64Chunks(run.errFileChunks)},
        {QStringLiteral("exit"), run.exitCode},
        {QStringLiteral("hang"), run.hang},
        {QStringLiteral("crash"), run.crash},
        {QStringLiteral("pauseMs"), run.pauseMs},
    };
}

} // namespace

void ZarnStandIn::script(const QList<Run> &runs)
{
    QJsonArray array;
    for (const Run &run : runs)
        array.append(runObject(run));
    // Replaces the earlier runs but leaves answers and encodings in force.
    mRuns = array;
    writeScript();
}

void ZarnStandIn::answer(const QStringList &when, const Run &run)
{
    // Appended in the order of the calls, which must be kept since it decides between two answers
    // that both match.
    mAnswers.append(QJsonObject{{QStringLiteral("when"), QJsonArray::fromStringList(when)},
                                {QStringLiteral("run"), runObject(run)}});
    writeScript();
}

void ZarnStandIn::clearAnswers()
{
    // The scripted runs and the encodings stay as they are.
    mAnswers = {};
    writeScript();
}

void ZarnStandIn::answerEncodings(const QMap<QString, QByteArray> &answers)
{
    // Starts from an empty set, so each call replaces the encodings given before, whereas answer()
    // adds to the earlier ones.
    mEncodings = {};
    // Stored as text and not as base64 like the output chunks, so the answers have to be valid
    // UTF-8.
    for (auto it = answers.cbegin(); it != answers.cend(); ++it)
        mEncodings.insert(it.key(), QString::fromUtf8(it.value()));
    writeScript();
}

void ZarnStandIn::writeScript() const
{
    // The runs are written even when there are none; the other two parts appear only when they
    // have content.
    QJsonObject script{{QStringLiteral("runs"), mRuns}};
    if (!mEncodings.isEmpty())
        script.insert(QStringLiteral("encodings"), mEncodings);
    if (!mAnswers.isEmpty())
        script.insert(QStringLiteral("answers"), mAnswers);
    platform::AtomicFile::write(mScriptPath, QJsonDocument(script).toJson());
}

QList<ZarnStandIn::Received> ZarnStandIn::received() const
{
    QList<Received> runs;
    // Read anew from the file on each call, so a list fetched earlier does not grow with later
    // runs.
    for (const QJsonObject &entry : StandInRecord::entries(mRecordPath)) {
        Received run;
        run.arguments = StandInRecord::textList(entry.value(QStringLiteral("arguments")));
        run.argumentFile = entry.value(QStringLiteral("argumentFile")).toString();
        run.argumentFileContent = entry.value(QStringLiteral("argumentFileContent")).toString();
        // Falls back to -1 when the record holds no mode, which keeps that case apart from a file
        // with mode 0.
        run.argumentFileMode = entry.value(QStringLiteral("argumentFileMode")).toInt(-1);
        run.rsyncPassword = entry.value(QStringLiteral("rsyncPassword")).toString();
        run.filesFrom = StandInRecord::textList(entry.value(QStringLiteral("filesFrom")));
        runs << run;
    }
    return runs;
}

void ZarnStandIn::clearReceived()
{
    // Only the record goes; the script file stays and further runs still follow it.
    QFile::remove(mRecordPath);
}
