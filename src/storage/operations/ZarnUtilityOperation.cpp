#include "storage/operations/ZarnUtilityOperation.h"

#include "storage/utility/OVCommandExcecuter.h"

#include "foundation/config/OVSupportFileManager.h"

#include <QMetaObject>

const QString ZarnUtilityOperation::kAlreadyRunningMessage =
    QStringLiteral("Another request of this kind is still running");
const QString ZarnUtilityOperation::kNoOutputMessage = QStringLiteral("The transfer utility gave no answer");
const QString ZarnUtilityOperation::kDriveFailureMessage = QStringLiteral("LDB cannot be accessed");

ZarnUtilityOperation::ZarnUtilityOperation(QObject *parent)
    : QObject(parent)
    , mOVSExecutorPath(QLatin1String(""))
    , mCommandExe(new OVCommandExcecuter(this))
{
}

ZarnUtilityOperation::~ZarnUtilityOperation() = default;

void ZarnUtilityOperation::setProxyObjectWithSettingsFile(const QString &path)
{
    mProxyObject = ProxyController::initWithProxyDetailsFilePath(path);
}

QString ZarnUtilityOperation::proxySettingsFile()
{
    return OVSupportFileManager::ovFileManager()->pathForApplicationFile(98);
}

void ZarnUtilityOperation::cancel()
{
    if (!mRunning)
        return;
    mCancelled = true;
    if (mCommandExe->isRunning())
        mCommandExe->stopProcess();
}

bool ZarnUtilityOperation::beginRun(std::function<void()> refuse)
{
    if (mRunning) {
        later(std::move(refuse));
        return false;
    }
    mRunning = true;
    mCancelled = false;
    return true;
}

void ZarnUtilityOperation::launch(const QStringList &arguments, int mode, bool argumentFile)
{
    mCommandExe->setCommandString(mOVSExecutorPath);
    mCommandExe->setCommandArguments(arguments);
    mCommandExe->setIsUtf8Commnd(argumentFile);
    mCommandExe->setDelegate(this);
    mCommandExe->performAsynchronousExecutionForWriteOutPutAt(mode, QString());
}

bool ZarnUtilityOperation::endRun()
{
    const bool cancelled = mCancelled;
    mRunning = false;
    mCancelled = false;
    return cancelled;
}

void ZarnUtilityOperation::later(std::function<void()> work)
{
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

QStringList ZarnUtilityOperation::outputAndErrorLines(const OVCommandExcecuter *runner)
{
    return QStringLiteral("%1\n%2").arg(runner->outStr(), runner->errorStr()).split(QLatin1Char('\n'));
}

bool ZarnUtilityOperation::readDriveProperties(const QVariant &output, QVariantMap *result, QString *error)
{
    *result = output.toMap();
    const QString status = result->value(QStringLiteral("Status")).toString();
    if (status == QLatin1String("Success"))
        return true;
    *error = result->value(QStringLiteral("ErrorMssg")).toString();
    if (error->isEmpty())
        *error = kDriveFailureMessage;
    return false;
}
