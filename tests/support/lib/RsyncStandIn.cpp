/*
 * Keeps a test's scripted behaviour as JSON and writes it to a file that another process reads,
 * then parses the record that process leaves behind. The setters each change one of the JSON
 * members and rewrite the entire script, so settings made through the others stay in force. Both
 * paths travel through environment variables, so the process under test has to be launched while
 * the object lives. Reading goes the opposite way: received() parses the record afresh at each
 * call and turns each JSON entry into a Received.
 */
#include "RsyncStandIn.h"
#include "TestBuildPaths.h"

#include "StandInRecord.h"
#include "TestEnvironment.h"

#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>


namespace {

QJsonArray runArray(const QList<RsyncStandIn::Run> &runs)
{
    QJsonArray array;
    for (const RsyncStandIn::Run &run : runs) {
        QJsonObject object{{QStringLiteral("stdout"), StandInRecord::base64Chunks(run.stdoutChunks)},
                           {QStringLiteral("stderr"), StandInRecord::base64Chunks(run.stderrChunks)},
                           {QStringLiteral("errLog"), StandInRecord::base64Chunks(run.errLogChunks)},
                           {QStringLiteral("transfer"), run.transfer},
                           {QStringLiteral("holdUntilCancel"), run.holdUntilCancel},
                           {QStringLiteral("pauseMs"), run.pauseMs}};
        // The key is left out when no code is scripted, so that "no code given" stays distinct
        // from a scripted exit code of 0.
        if (run.exitCode)
            object.insert(QStringLiteral("exit"), *run.exitCode);
        array.append(object);
    }
    return array;
}

// Null, missing and non-text values give no value, while an empty text stays a value, so an unset
// variable can be told from one set to nothing.
std::optional<QString> optionalText(const QJsonValue &value)
{
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

} // namespace

RsyncStandIn::Run RsyncStandIn::Run::transferring()
{
    return Run();
}

// The exit code and the error text are independent: failing(10, errorLine("error in socket IO",
// 10)) needs the 10 twice for the status and the message to agree.
RsyncStandIn::Run RsyncStandIn::Run::failing(int exitCode, const QByteArray &errorText)
{
    Run run;
    run.stderrChunks = {errorText};
    run.transfer = false;
    run.exitCode = exitCode;
    return run;
}

RsyncStandIn::Run RsyncStandIn::Run::holding()
{
    Run run;
    run.holdUntilCancel = true;
    return run;
}

// The environment belongs to the whole process, so two live instances would share the variables:
// the later one's paths win, and whichever is destroyed first clears them for both.
RsyncStandIn::RsyncStandIn(TestEnvironment &environment)
    : mRecordPath(environment.root() + QStringLiteral("/rsync-record.jsonl"))
    , mScriptPath(environment.root() + QStringLiteral("/rsync-script.json"))
    , mQuotaFolder(environment.root() + QStringLiteral("/rsync-quota"))
{
    QDir().mkpath(mQuotaFolder);
    qputenv("ORVANE_RSYNC_RECORD", QFile::encodeName(mRecordPath));
    qputenv("ORVANE_RSYNC_SCRIPT", QFile::encodeName(mScriptPath));
    // Written at once, with empty lists, so that the script variable names a file even when the
    // test scripts nothing.
    writeScript();
}

RsyncStandIn::~RsyncStandIn()
{
    qunsetenv("ORVANE_RSYNC_RECORD");
    qunsetenv("ORVANE_RSYNC_SCRIPT");
}

QString RsyncStandIn::executablePath()
{
    return testStandInsDir() + QStringLiteral("/orvane-rsync-standin");
}

QByteArray RsyncStandIn::errorLine(const QString &what, int code)
{
    // For "error in socket IO" and 10 the line begins "rsync error: error in socket IO (code 10)".
    // The second arg() works on the result of the first, so the text must not itself contain
    // markers such as %1.
    return QStringLiteral("rsync error: %1 (code %2) at main.c(1394) [sender=3.2.7]\n").arg(what).arg(code).toUtf8();
}

QByteArray RsyncStandIn::linkStatLine(const QString &path)
{
    return QStringLiteral("rsync: [sender] link_stat \"%1\" failed: No such file or directory (2)\n").arg(path).toUtf8();
}

void RsyncStandIn::script(const QList<Run> &runs)
{
    mRuns = runArray(runs);
    writeScript();
}

void RsyncStandIn::scriptEngine(int engine, const QList<Run> &runs)
{
    // JSON keys are text, hence the number's conversion. A second call for the same engine
    // replaces its earlier runs instead of adding to them.
    mEngineRuns.insert(QString::number(engine), runArray(runs));
    writeScript();
}

void RsyncStandIn::scriptDryRun(int engine, const DryRun &dryRun)
{
    QJsonObject object{{QStringLiteral("incList"), QJsonArray::fromStringList(dryRun.incList)}};
    if (dryRun.sizeBytes)
        object.insert(QStringLiteral("sizeBytes"), double(*dryRun.sizeBytes));
    if (dryRun.list)
        object.insert(QStringLiteral("list"), QJsonArray::fromStringList(*dryRun.list));
    if (dryRun.exitCode)
        object.insert(QStringLiteral("exit"), *dryRun.exitCode);
    mDryRuns.insert(QString::number(engine), object);
    writeScript();
}

void RsyncStandIn::answerSearch(const QString &match, const QByteArray &stdoutText, int exitCode)
{
    // Searches accumulate in call order, unlike the run lists, which are replaced. The output is
    // stored as plain text and not base64, so it has to be valid UTF-8 to survive unchanged.
    mSearches.append(QJsonObject{{QStringLiteral("match"), match},
                                 {QStringLiteral("stdout"), QString::fromUtf8(stdoutText)},
                                 {QStringLiteral("exit"), exitCode}});
    writeScript();
}

void RsyncStandIn::writeScript() const
{
    const QJsonObject script{{QStringLiteral("runs"), mRuns},
                             {QStringLiteral("engineRuns"), mEngineRuns},
                             {QStringLiteral("dryRuns"), mDryRuns},
                             {QStringLiteral("quotaFolder"), mQuotaFolder},
                             {QStringLiteral("searches"), mSearches}};
    platform::AtomicFile::write(mScriptPath, QJsonDocument(script).toJson());
}

QList<RsyncStandIn::Received> RsyncStandIn::received() const
{
    QList<Received> runs;
    for (const QJsonObject &entry : StandInRecord::entries(mRecordPath)) {
        Received run;
        const QString kind = entry.value(QStringLiteral("kind")).toString();
        // Whatever is neither "dryRun" nor "search", a missing kind included, counts as a
        // transfer.
        run.kind = kind == QLatin1String("dryRun") ? Kind::DryRun : kind == QLatin1String("search") ? Kind::Search : Kind::Transfer;
        run.arguments = StandInRecord::textList(entry.value(QStringLiteral("arguments")));
        run.engine = entry.value(QStringLiteral("engine")).toInt();
        run.rsyncPassword = optionalText(entry.value(QStringLiteral("rsyncPassword")));
        run.shell = optionalText(entry.value(QStringLiteral("shell")));
        run.filesFrom = StandInRecord::textList(entry.value(QStringLiteral("filesFrom")));
        run.rsyncArguments = StandInRecord::textList(entry.value(QStringLiteral("rsyncArguments")));
        runs << run;
    }
    return runs;
}

QList<RsyncStandIn::Received> RsyncStandIn::received(Kind kind) const
{
    QList<Received> runs = received();
    // Filtering keeps the recorded order, so at(0) of the result is the first run of that kind,
    // not of the whole record.
    runs.removeIf([kind](const Received &run) { return run.kind != kind; });
    return runs;
}

void RsyncStandIn::clearReceived()
{
    // Only the record goes; the script stays in force. With no record file, received() returns an
    // empty list until a new run is recorded.
    QFile::remove(mRecordPath);
}
