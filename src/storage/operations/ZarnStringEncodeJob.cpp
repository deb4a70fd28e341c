/*
 * Has the transfer utility encode one string and hands the answer to a callback. start checks its
 * inputs, writes the options to an argument file and launches the utility, which writes its answer
 * to a second file; zarnTaskFinished reads that file. Early failures, the utility's finish and the
 * time limit all meet in end, where only the first ending counts. Both files are removed before
 * the callback runs.
 */
#include "storage/operations/ZarnStringEncodeJob.h"

#include "storage/sqlcipher/StorageTrace.h"
#include "storage/utility/OVCommandExcecuter.h"
#include "storage/utility/UtilityArgumentFile.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/core/urlEncode.h"
#include "platform/PrivateTempDir.h"

#include <QFile>
#include <QFileInfo>

const QString ZarnStringEncodeJob::kTimedOutMessage =
    QStringLiteral("String encoding: the transfer utility did not answer in time and was stopped");
const QString ZarnStringEncodeJob::kMissingUtilityMessage =
    QStringLiteral("String encoding: the transfer utility is missing");
const QString ZarnStringEncodeJob::kNotRunMessage = QStringLiteral("String encoding: the transfer utility did not run");
const QString ZarnStringEncodeJob::kNoPrivateFolderMessage = QStringLiteral("String encoding: no private folder");
const QString ZarnStringEncodeJob::kUncarriedTextMessage =
    QStringLiteral("String encoding: the text holds a character the service's encoding cannot carry (such as an "
                   "emoji); it was not sent");

namespace {

void trace(const QString &text)
{
    StorageTrace::appInterface(text, true);
}

} // namespace

ZarnStringEncodeJob::ZarnStringEncodeJob(QObject *parent)
    : ZarnUtilityOperation(parent)
    , mTimeLimitMs(configuredTimeLimitMs())
{
    mTimeLimit.setSingleShot(true);
    connect(&mTimeLimit, &QTimer::timeout, this, &ZarnStringEncodeJob::timeLimitReached);
}

ZarnStringEncodeJob::~ZarnStringEncodeJob()
{
    // The base stops the child; the files go with the job.
    removeFiles();
}

int ZarnStringEncodeJob::configuredTimeLimitMs()
{
    bool isNumber = false;
    const double seconds = HCLocalizedString(QStringLiteral("UtilityStringEncodeTimeout")).toDouble(&isNumber);
    // Negating the comparison also rejects NaN, which is not greater than zero. A setting of 2.5
    // gives 2500 ms, while 0, -1, 90000 or plain text gives the default. The upper bound of 86400
    // seconds makes 86,400,000 ms, which still fits an int.
    if (!isNumber || !(seconds > 0) || seconds > 24 * 3600)
        return kDefaultTimeLimitSeconds * 1000;
    return int(seconds * 1000);
}

QString ZarnStringEncodeJob::encodeInput(const QString &plain, bool cluEncoding)
{
    // The prefix is joined on after the encoding, so it reaches the utility exactly as configured.
    return HCLocalizedString(QStringLiteral("UtilityStringEncodePrefix"))
           + (cluEncoding ? urlEncode::encodePerRequirementForCLUEncoding(plain) : urlEncode::encodePerRequirement(plain));
}

void ZarnStringEncodeJob::start(const QString &plain, bool cluEncoding, Done done)
{
    // Stored before the first check, because the early failures below also report through this
    // callback.
    mDone = std::move(done);
    beginRun();
    setExecutorPath(HCLocalizedString(QStringLiteral("ExecuterPathZarn")));
    const QFileInfo utility(executorPath());
    if (executorPath().isEmpty() || !utility.isFile() || !utility.isExecutable()) {
        failLater(kMissingUtilityMessage);
        return;
    }
    // Sent altered, a password would only fail as a wrong one.
    if (!cluEncoding && !urlEncode::canCarry(plain)) {
        // The true marks the result as refused, which sets this case apart from a run that failed.
        // Text for the CLU encoding is not checked here.
        failLater(kUncarriedTextMessage, true);
        return;
    }
    mOutputPath = platform::PrivateTempDir::createUniqueFile(QStringLiteral("encode-out-XXXXXX"));
    mArgumentPath = platform::PrivateTempDir::createUniqueFile(QStringLiteral("encode-args-XXXXXX"));
    // One of the two files may exist even though the other could not be made; end removes
    // whichever has a path.
    if (mOutputPath.isEmpty() || mArgumentPath.isEmpty()) {
        failLater(kNoPrivateFolderMessage);
        return;
    }
    QString error;
    if (!UtilityArgumentFile::write(mArgumentPath,
                                    {QStringLiteral("--string-encode=") + encodeInput(plain, cluEncoding),
                                     QStringLiteral("--out-file=") + mOutputPath},
                                    &error)) {
        failLater(QStringLiteral("String encoding: %1").arg(error));
        return;
    }
    // The file is written here, as the utility reads it; the runner passes
    // its option as the one argument.
    mTimeLimit.start(mTimeLimitMs);
    launch({UtilityArgumentFile::optionFor(mArgumentPath)}, OVCommandExcecuter::General);
}

void ZarnStringEncodeJob::zarnTaskFinished(OVCommandExcecuter *)
{
    mTimeLimit.stop();
    // After a time-out the job has already ended, so the stopped child's finish must not read the
    // output file, which is gone by then.
    if (!isRunning())
        return;
    const UtilityRunEnd verdict = runEnd();
    // Tested ahead of isSound so that a utility that did not run gets its own message instead of
    // the verdict's cause.
    if (verdict.kind() == UtilityRunEnd::Kind::NotRun) {
        end({QString(), kNotRunMessage});
        return;
    }
    // What a run that crashed or failed left in the file is no encoding.
    if (!verdict.isSound()) {
        end({QString(), verdict.cause()});
        return;
    }
    QFile output(mOutputPath);
    // The file is ours from the start: empty means the utility wrote nothing.
    const QByteArray answer = output.open(QIODevice::ReadOnly) ? output.readAll() : QByteArray();
    if (answer.isEmpty()) {
        end({QString(), kNoOutputMessage});
        return;
    }
    end({QString::fromUtf8(answer), QString()});
}

// The job ends now, whether the stopped child has gone yet or not: its end,
// when it comes, finds the job ended.
void ZarnStringEncodeJob::timeLimitReached()
{
    if (!isRunning())
        return;
    runner()->stopProcess();
    end({QString(), kTimedOutMessage});
}

void ZarnStringEncodeJob::failLater(const QString &message, bool refused)
{
    // The lambda copies the message, so it stays valid after start has returned and its local
    // strings are gone.
    later([this, message, refused] { end({QString(), message, refused}); });
}

void ZarnStringEncodeJob::end(const Result &result)
{
    // Lets one ending through for a run; a finish that comes after a time-out stops here, so the
    // callback is not called twice.
    if (!takeEnding())
        return;
    mTimeLimit.stop();
    removeFiles();
    if (!result.succeeded())
        trace(result.error);
    // Moved into a local first, so a callback that calls start again can store a new mDone without
    // replacing the function being executed. An empty callback is skipped.
    if (Done done = std::move(mDone))
        done(result);
}

void ZarnStringEncodeJob::removeFiles()
{
    // Clearing each path makes a second call harmless: the destructor runs this again after end
    // has done so, and finds nothing left to remove.
    for (QString *path : {&mOutputPath, &mArgumentPath}) {
        if (!path->isEmpty())
            QFile::remove(*path);
        path->clear();
    }
}
