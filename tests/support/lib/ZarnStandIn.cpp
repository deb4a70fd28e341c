#include "ZarnStandIn.h"

#include "TestEnvironment.h"

#include "platform/AtomicFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/file.h>

namespace {

QJsonArray chunkArray(const QList<QByteArray> &chunks)
{
    QJsonArray array;
    for (const QByteArray &chunk : chunks)
        array.append(QJsonObject{{QStringLiteral("base64"), QString::fromLatin1(chunk.toBase64())}});
    return array;
}

} // namespace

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
    run.pauseMs = 0;
    return run;
}

QStringList ZarnStandIn::Received::effectiveArguments() const
{
    if (argumentFile.isEmpty())
        return arguments;
    return argumentFileContent.split(QLatin1Char('\n'));
}

ZarnStandIn::ZarnStandIn(TestEnvironment &environment)
    : mRecordPath(environment.root() + QStringLiteral("/zarn-record.jsonl"))
    , mScriptPath(environment.root() + QStringLiteral("/zarn-script.json"))
{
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
    return QStringLiteral(ORVANE_STANDINS_DIR "/orvane-zarn-standin");
}

void ZarnStandIn::script(const QList<Run> &runs)
{
    QJsonArray array;
    for (const Run &run : runs) {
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
        array.append(QJsonObject{
            {QStringLiteral("transfer"), run.transfer ? QJsonValue(transfer) : QJsonValue()},
            {QStringLiteral("stdout"), chunkArray(run.stdoutChunks)},
            {QStringLiteral("stderr"), chunkArray(run.stderrChunks)},
            {QStringLiteral("outFile"), chunkArray(run.outFileChunks)},
            {QStringLiteral("errFile"), chunkArray(run.errFileChunks)},
            {QStringLiteral("exit"), run.exitCode},
            {QStringLiteral("hang"), run.hang},
            {QStringLiteral("crash"), run.crash},
            {QStringLiteral("pauseMs"), run.pauseMs},
        });
    }
    mRuns = array;
    writeScript();
}

void ZarnStandIn::answerEncodings(const QMap<QString, QByteArray> &answers)
{
    mEncodings = {};
    for (auto it = answers.cbegin(); it != answers.cend(); ++it)
        mEncodings.insert(it.key(), QString::fromUtf8(it.value()));
    writeScript();
}

void ZarnStandIn::writeScript() const
{
    QJsonObject script{{QStringLiteral("runs"), mRuns}};
    if (!mEncodings.isEmpty())
        script.insert(QStringLiteral("encodings"), mEncodings);
    platform::AtomicFile::write(mScriptPath, QJsonDocument(script).toJson());
}

QList<ZarnStandIn::Received> ZarnStandIn::received() const
{
    QList<Received> runs;
    QFile record(mRecordPath);
    if (!record.open(QIODevice::ReadOnly))
        return runs;
    // Never half a line from a run that is writing its own.
    ::flock(record.handle(), LOCK_SH);
    const QList<QByteArray> lines = record.readAll().split('\n');
    ::flock(record.handle(), LOCK_UN);
    for (const QByteArray &line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        Received run;
        for (const QJsonValue &argument : entry.value(QStringLiteral("arguments")).toArray())
            run.arguments << argument.toString();
        run.argumentFile = entry.value(QStringLiteral("argumentFile")).toString();
        run.argumentFileContent = entry.value(QStringLiteral("argumentFileContent")).toString();
        run.argumentFileMode = entry.value(QStringLiteral("argumentFileMode")).toInt(-1);
        run.rsyncPassword = entry.value(QStringLiteral("rsyncPassword")).toString();
        for (const QJsonValue &path : entry.value(QStringLiteral("filesFrom")).toArray())
            run.filesFrom << path.toString();
        runs << run;
    }
    return runs;
}

void ZarnStandIn::clearReceived()
{
    QFile::remove(mRecordPath);
}
