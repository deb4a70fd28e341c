/*
 * Puts trashed items back with one run of the transfer utility. moveFilesToOriginalLocation writes
 * the paths to a list file and launches the run; zarnTaskFinished then turns the utility's two
 * texts into one delegate call, with parseOutput as the judge of what they mean. The paths and the
 * delegate have to be set before the start. mListFile exists from the start until the run finishes
 * or the list is refused, and it is dropped before the delegate hears the outcome.
 */
#include "storage/operations/ZarnMoveToOriginalController.h"
#include "storage/operations/UtilityErrorPhrases.h"

#include "storage/utility/OVCommandExcecuter.h"
#include "storage/utility/PutBackData.h"
#include "storage/utility/RIDUZAParser.h"
#include "storage/operations/RemoteOperationView.h"
#include "storage/sqlcipher/StorageTrace.h"
#include "storage/utility/UtilityArgumentFile.h"
#include "storage/operations/ZarnMoveToOriginalControllerDelegateProtocol.h"

#include "foundation/config/HCUtilityAccount.h"
#include "foundation/system/HCUtilityParsers.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"

namespace {

const QLatin1String kError("ERROR");
using UtilityErrorPhrases::kPasswordMismatch;

} // namespace

const QString ZarnMoveToOriginalController::kInvalidPathMessage =
    QStringLiteral("A path to put back holds a line break and cannot be passed to the transfer utility");

ZarnMoveToOriginalController::ZarnMoveToOriginalController(QObject *parent)
    : ZarnUtilityOperation(parent)
{
}

ZarnMoveToOriginalController::~ZarnMoveToOriginalController() = default;

void ZarnMoveToOriginalController::setDelegate(ZarnMoveToOriginalControllerDelegateProtocol *delegate)
{
    mDelegateObj.set(delegate);
}

QString ZarnMoveToOriginalController::listFilePath() const
{
    return mListFile ? mListFile->ownedPath() : QString();
}

// Reports but does not end the run: apart from the refusal of a second start, callers have already
// called endRun, so a delegate can start again from its callback.
void ZarnMoveToOriginalController::fail(const QString &message)
{
    QString text = message.isEmpty() ? kNoOutputMessage : message;
    if (HCUtility::isStringContainsKeyStringCaseInsesitive(text, kPasswordMismatch))
        text = QStringLiteral("Password mismatch");
    if (ZarnMoveToOriginalControllerDelegateProtocol *d = delegate())
        d->MoveToOriginalDidFailWithError(text, this);
    else
        StorageTrace::appInterface(QStringLiteral("no delegate object"), true);
}

void ZarnMoveToOriginalController::moveFilesToOriginalLocation()
{
    // A second start returns here, before mListFile is replaced, so the list file of the run under
    // way stays in place.
    if (!beginRun([this] { fail(kAlreadyRunningMessage); }))
        return;
    setProxyObjectWithSettingsFile(proxySettingsFile());
    QString error;
    mListFile = std::make_unique<UtilityArgumentFile>();
    // The refusal test comes first, so an unusable path stops the condition before anything is
    // written. error is still empty then, and the text falls back to kInvalidPathMessage.
    if (!UtilityArgumentFile::refusal(mFilesArray).isNull() || mListFile->writeOwned(mFilesArray, &error).isNull()) {
        mListFile.reset();
        const QString message = error.isEmpty() ? kInvalidPathMessage : error;
        later([this, message] {
            endRun();
            fail(message);
        });
        return;
    }
    QVariantMap options{{QStringLiteral("proxyargument"), mProxyObject.proxyArgument()},
                        {QStringLiteral("filesfrom"), mListFile->ownedPath()}};
    // On such a server the request also names a device. A delegate without a RemoteOperationView
    // side gives an empty id.
    if (HCUtility::isDedupServer()) {
        const RemoteOperationView *view = remoteOperationViewOf(delegate());
        options.insert(QStringLiteral("deviceid"), view ? view->mRestoreDeviceId() : QString());
    }
    launch(OVSupportFileManager::ovFileManager()->getArgumentsForOperationTypeIsRetryWithObjectShouldAddPrivateKeyArg(
               6, false, options, !User::sharedUser()->isDefaultKey()),
           OVCommandExcecuter::General);
}

QVariantMap ZarnMoveToOriginalController::parseOutput(const QString &output, const QString &errorText,
                                                      QString *failure)
{
    *failure = QString();
    QVariantMap moved;
    if (output.isEmpty()) {
        *failure = errorText.isEmpty() ? kNoOutputMessage : errorText;
        return moved;
    }
    const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    PutBackData record;
    int number = 0;
    for (const QString &line : lines) {
        if (RIDUZAParser::ParseLineStrHandlerColumanOption(line, &record, 3) != RIDUZAParser::Parsed)
            continue;
        // The number advances for each parsed line, stored or not, which keeps records with the
        // same op apart. Three records with op "x", the second without a name, give the keys "x0"
        // and "x2".
        const int recordNumber = number++;
        if (!record.op().isEmpty() && !record.fname().isEmpty())
            moved.insert(record.op() + QString::number(recordNumber), record.fname());
    }
    const QString firstLine = lines.value(0);
    // Only error lines, or no line the parser could read: nothing was put back.
    if (moved.isEmpty() && (number == 0 || HCUtility::isStringContainsKeyStringCaseInsesitive(firstLine, kError)))
        *failure = errorText.isEmpty() ? firstLine : errorText;
    else if (HCUtility::isStringContainsKeyStringCaseInsesitive(errorText, kError))
        *failure = errorText;
    // Entries and a failure can come back together, when records were read but errorText holds an
    // error. zarnTaskFinished looks at the failure first and drops the entries.
    return moved;
}

void ZarnMoveToOriginalController::zarnTaskFinished(OVCommandExcecuter *runner)
{
    const QString output = runner->outStr();
    const QString error = runner->errorStr();
    StorageTrace::appInterface(QStringLiteral("\noutput = %1 , error= %2\n").arg(output, error), true);
    mListFile.reset();
    // endRun also answers whether the run was cancelled. A cancelled run is reported as such
    // without its output being parsed.
    if (endRun()) {
        if (ZarnMoveToOriginalControllerDelegateProtocol *d = delegate())
            d->MoveToOriginalDidCancel(this);
        return;
    }
    // Items reported before a crash or an error do not make a put back that
    // was done.
    const UtilityRunEnd end = runEnd();
    if (!end.isSound()) {
        fail(end.cause());
        return;
    }
    QString failure;
    const QVariantMap moved = parseOutput(output, error, &failure);
    // Tested for null and not for empty, because null is parseOutput's sign of success.
    if (!failure.isNull()) {
        fail(failure);
        return;
    }
    if (ZarnMoveToOriginalControllerDelegateProtocol *d = delegate())
        d->MoveToOriginalFinishSuccessfullyWithOutput(this, moved);
    else
        StorageTrace::appInterface(QStringLiteral("no delegate object"), true);
}
