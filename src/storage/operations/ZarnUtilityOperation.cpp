/*
 * Carries one run of the transfer utility from start to end for its subclasses. A subclass calls
 * beginRun(), then launch(); the runner reports back through zarnTaskFinished(), where the
 * subclass reads runEnd() and closes the run with endRun() or takeEnding(). The flags mRunning and
 * mCancelled tie these steps together: the first guards against a second start and a second
 * ending, the second turns whatever the runner reports into a cancelled ending.
 */
#include "storage/operations/ZarnUtilityOperation.h"

#include "storage/utility/OVCommandExcecuter.h"

#include "foundation/config/OVSupportFileManager.h"

#include <QMetaObject>

const QString ZarnUtilityOperation::kAlreadyRunningMessage =
    QStringLiteral("Another request of this kind is still running");
const QString ZarnUtilityOperation::kNoOutputMessage = QStringLiteral("The transfer utility gave no answer");
const QString ZarnUtilityOperation::kDriveFailureMessage = QStringLiteral("LDB cannot be accessed");

ZarnUtilityOperation::ZarnUtilityOperation(QObject *parent, StartPolicy policy)
    : QObject(parent)
    , mOVSExecutorPath(QLatin1String(""))
    , mCommandExe(new OVCommandExcecuter(this))
    , mPolicy(policy)
{
}

// The child goes with its job, and its end no longer reaches a half-destroyed
// subclass.
ZarnUtilityOperation::~ZarnUtilityOperation()
{
    mCommandExe->setDelegate(nullptr);
    mCommandExe->stopProcess();
}

void ZarnUtilityOperation::setProxyObjectWithSettingsFile(const QString &path)
{
    mProxyObject = ProxyController::initWithProxyDetailsFilePath(path);
}

QString ZarnUtilityOperation::proxySettingsFile()
{
    return OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::ProxySetting);
}

void ZarnUtilityOperation::cancel()
{
    if (!mRunning)
        return;
    // Set before the stop, so an ending that arrives during it already reads as cancelled.
    // mRunning stays true until the subclass ends the run.
    mCancelled = true;
    // The runner knows whether it has a child to stop.
    mCommandExe->stopProcess();
}

bool ZarnUtilityOperation::beginRun(std::function<void()> refuse)
{
    if (mRunning) {
        if (mPolicy == StartPolicy::RefuseWhileRunning) {
            // The run under way keeps both its flags; without a refuse function the false return
            // is the only sign.
            if (refuse)
                later(std::move(refuse));
            return false;
        }
        dropRunner();
    }
    mRunning = true;
    // endRun() leaves the last run's cancel mark in place, so it must be cleared here or the new
    // run would end as cancelled.
    mCancelled = false;
    return true;
}

// The stopped run's end must not be taken for the next one's: its runner
// goes, and the next run gets a new one.
void ZarnUtilityOperation::dropRunner()
{
    mCommandExe->setDelegate(nullptr);
    mCommandExe->stopProcess();
    delete mCommandExe;
    mCommandExe = new OVCommandExcecuter(this);
}

void ZarnUtilityOperation::launch(const QStringList &arguments, int mode, bool argumentFile,
                                  const QString &outputFolder)
{
    mCommandExe->setCommandString(mOVSExecutorPath);
    mCommandExe->setCommandArguments(arguments);
    mCommandExe->setIsUtf8Commnd(argumentFile);
    // Set at each launch, because dropRunner() may have put in a new runner since the last one.
    mCommandExe->setDelegate(this);
    mCommandExe->performAsynchronousExecutionForWriteOutPutAt(mode, outputFolder);
}

bool ZarnUtilityOperation::endRun()
{
    mRunning = false;
    return mCancelled;
}

bool ZarnUtilityOperation::takeEnding(bool *cancelled)
{
    // A second call for the same run gets false and leaves *cancelled untouched.
    if (!mRunning)
        return false;
    const bool wasCancelled = endRun();
    if (cancelled)
        *cancelled = wasCancelled;
    return true;
}

void ZarnUtilityOperation::later(std::function<void()> work)
{
    // With this object as the context, Qt drops the queued work if the object is destroyed first.
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

UtilityRunEnd ZarnUtilityOperation::runEnd() const
{
    if (mCancelled)
        return UtilityRunEnd::of(UtilityRunEnd::Kind::Cancelled, -1, QString(), QString());
    return mCommandExe->runEnd();
}

QString ZarnUtilityOperation::unreadAnswerCause(const OVCommandExcecuter *runner)
{
    const QString error = runner->errorStr();
    // An error text of blanks or line ends alone counts as none; any other is returned untrimmed.
    if (!error.trimmed().isEmpty())
        return error;
    const QString answer = UtilityRunEnd::firstLineOf(runner->outStr());
    return answer.isEmpty() ? kNoOutputMessage : answer;
}

QStringList ZarnUtilityOperation::outputAndErrorLines(const OVCommandExcecuter *runner)
{
    // The two-argument arg() fills both places in one pass, so a "%2" inside the output stays as
    // it is. Empty lines are kept: output "a" with no error text gives "a" and "".
    return QStringLiteral("%1\n%2").arg(runner->outStr(), runner->errorStr()).split(QLatin1Char('\n'));
}

bool ZarnUtilityOperation::readDriveProperties(const QVariant &output, QVariantMap *result, QString *error)
{
    *result = output.toMap();
    // The match is exact. An output that is no map gives an empty one, hence no status, and ends
    // with kDriveFailureMessage.
    const QString status = result->value(QStringLiteral("Status")).toString();
    if (status == QLatin1String("Success"))
        return true;
    *error = result->value(QStringLiteral("ErrorMssg")).toString();
    if (error->isEmpty())
        *error = kDriveFailureMessage;
    return false;
}
