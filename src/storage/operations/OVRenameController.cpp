/*
 * Turns a list of old and new paths into one run of the transfer utility, and its output into
 * delegate calls. startRenameWithPaths checks the items, writes the list file and passes a Run to
 * executeCollectiveRename. The Run comes back through runEnded, which tells a cancel, a reported
 * error and an unsound ending apart before ParseRenameOperation reads the result lines. mRuns
 * holds the runs between start and ending, and cancel works through it. The executor path and
 * device id are read at launch, so they must be set before a start.
 */
#include "storage/operations/OVRenameController.h"
#include "storage/operations/UtilityErrorPhrases.h"

#include "storage/utility/OVCommandExcecuter.h"
#include "storage/operations/OVRenameControllerDelegate.h"
#include "storage/utility/RIDUZAParser.h"
#include "storage/utility/RenameHandlerData.h"
#include "storage/utility/UtilityArgumentFile.h"
#include "storage/operations/UtilityListItems.h"
#include "storage/operations/ZarnUtilityOperation.h"

#include "foundation/config/HCUtilityAccount.h"
#include "foundation/system/HCUtilityFiles.h"
#include "foundation/system/HCUtilityParsers.h"
#include "foundation/config/OVSupportFileManager.h"

#include <QMetaObject>

namespace {

using UtilityErrorPhrases::kPasswordMismatch;
using UtilityErrorPhrases::kUtilityError;
const QString kPasswordMismatchMessage = QStringLiteral("Password mismatch");
using UtilityListItems::holdsLineBreak;
using UtilityListItems::isThumbnail;
const QStringList kImageThumbnails{QStringLiteral("_THINT"), QStringLiteral("_THSML"), QStringLiteral("_THTIN")};
const QStringList &kVideoThumbnails = UtilityListItems::kThumbnailSuffixes;

QString withoutTrailingSlash(const QString &path)
{
    // The length test keeps "/" itself whole; "/docs/" becomes "/docs", so a folder compares the
    // same with or without its slash.
    return path.size() > 1 && path.endsWith(QLatin1Char('/')) ? path.chopped(1) : path;
}

QString mappedPasswordMismatch(const QString &text)
{
    return HCUtility::isStringContainsKeyStringCaseInsesitive(text, kPasswordMismatch) ? kPasswordMismatchMessage : text;
}

} // namespace

const QString OVRenameController::kInvalidNameMessage = QStringLiteral("The new name is not valid");

// One rename start: its list file and its run, reporting its one ending
// to the controller.
class OVRenameController::Run : public ZarnUtilityOperation {
public:
    explicit Run(OVRenameController *owner) : ZarnUtilityOperation(owner), mOwner(owner) {}

    void start(const QStringList &arguments)
    {
        beginRun();
        launch(arguments, OVCommandExcecuter::Rename);
    }
    void zarnTaskFinished(OVCommandExcecuter *runner) override
    {
        bool cancelled = false;
        if (takeEnding(&cancelled))
            mOwner->runEnded(this, runner, cancelled);
    }

    UtilityArgumentFile list;
    QString firstLine;

private:
    OVRenameController *mOwner;
};

OVRenameController::OVRenameController(QObject *parent)
    : QObject(parent)
    , mHalcoveExecutorPath(QLatin1String(""))
    , mRenameFileListPath(QLatin1String(""))
{
}

OVRenameController::~OVRenameController() = default;

void OVRenameController::setDelegate(OVRenameControllerDelegate *delegate)
{
    mDelegateObj.set(delegate);
}

void OVRenameController::setProxyObjectWithSettingsFile(const QString &path)
{
    mProxyObject = ProxyController::initWithProxyDetailsFilePath(path);
}

QString OVRenameController::invalidItemReason(const QString &originalPath, const QString &renamedPath)
{
    if (originalPath.isEmpty() || renamedPath.isEmpty() || holdsLineBreak(originalPath) || holdsLineBreak(renamedPath))
        return kInvalidNameMessage;
    // A rename keeps the item in its folder: the new path is the old one's
    // folder and one new name.
    const QString oldPath = withoutTrailingSlash(originalPath);
    const QString newPath = withoutTrailingSlash(renamedPath);
    // For "/docs/a.txt" this is "/docs/". The slash stays on, so "/docs2/b.txt" does not pass as
    // the same folder; an old path without a slash gives an empty folder.
    const QString folder = oldPath.left(oldPath.lastIndexOf(QLatin1Char('/')) + 1);
    if (!newPath.startsWith(folder))
        return kInvalidNameMessage;
    const QString newName = newPath.mid(folder.size());
    // A slash left in the name would move the item into a subfolder, and "." or ".." would name a
    // folder instead of the item.
    if (newName.isEmpty() || newName.contains(QLatin1Char('/')) || newName == QLatin1String(".")
        || newName == QLatin1String(".."))
        return kInvalidNameMessage;
    return QString();
}

QStringList OVRenameController::renameListLines(const QVariantList &items)
{
    QStringList lines;
    for (const QVariant &item : items) {
        const QVariantMap paths = item.toMap();
        const QString oldPath = paths.value(QStringLiteral("OriginalPath")).toString();
        const QString newPath = paths.value(QStringLiteral("RenamedPath")).toString();
        lines << QStringLiteral("--O=") + oldPath << QStringLiteral("--N=") + newPath;
        const QStringList *suffixes = nullptr;
        // An image yields 2 + 3 * 2 = 8 lines and a video 2 + 4 * 2 = 10; other items yield only
        // their own pair.
        if (HCUtility::isSupportedImageFileIsVideoFile(oldPath, true))
            suffixes = &kVideoThumbnails;
        else if (HCUtility::isSupportedImageFileIsVideoFile(oldPath, false))
            suffixes = &kImageThumbnails;
        if (!suffixes)
            continue;
        for (const QString &suffix : *suffixes)
            lines << QStringLiteral("--O=") + oldPath + suffix << QStringLiteral("--N=") + newPath + suffix;
    }
    return lines;
}

// The calls are queued so that they reach the delegate after the start has returned. With this as
// context they are dropped if the controller is destroyed first, and the delegate is looked up
// when they run.
void OVRenameController::refuse(const QString &reason)
{
    QMetaObject::invokeMethod(
        this,
        [this, reason] {
            if (OVRenameControllerDelegate *d = delegate()) {
                d->renameDidStart(this);
                d->renameDidFailWithError(reason, this);
                d->renameDiDFinish(this);
            }
        },
        Qt::QueuedConnection);
}

void OVRenameController::startRenameWithPaths(const QVariantList &items)
{
    setProxyObjectWithSettingsFile(
        OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::ProxySetting));
    if (items.isEmpty())
        return;
    for (const QVariant &item : items) {
        const QVariantMap paths = item.toMap();
        const QString reason = invalidItemReason(paths.value(QStringLiteral("OriginalPath")).toString(),
                                                 paths.value(QStringLiteral("RenamedPath")).toString());
        if (!reason.isNull()) {
            refuse(reason);
            return;
        }
    }
    const QStringList lines = renameListLines(items);
    auto *run = new Run(this);
    QString error;
    const QString listPath = run->list.writeOwned(lines, &error);
    if (listPath.isNull()) {
        // This run was never launched or added to mRuns, so runEnded will not come to free it.
        delete run;
        refuse(error);
        return;
    }
    run->firstLine = lines.first();
    mRenameFileListPath = listPath;
    // Added before renameDidStart, so isRunning is already true inside that call.
    mRuns << run;
    if (OVRenameControllerDelegate *d = delegate())
        d->renameDidStart(this);
    executeCollectiveRename(run);
}

void OVRenameController::executeCollectiveRename(Run *run)
{
    QVariantMap options{{QStringLiteral("proxyargument"), mProxyObject.proxyArgument()},
                        {QStringLiteral("filesfrom"), run->list.ownedPath()}};
    if (HCUtility::isDedupServer())
        options.insert(QStringLiteral("deviceid"), mDeviceId);
    run->setExecutorPath(mHalcoveExecutorPath);
    run->start(
        OVSupportFileManager::ovFileManager()->getArgumentsForOperationTypeIsRetryWithObjectShouldAddPrivateKeyArg(
            23, false, options, true));
}

// Runs are only asked to stop here; runEnded is what takes each out of mRuns and tells the
// delegate.
void OVRenameController::cancel()
{
    for (Run *run : std::as_const(mRuns))
        run->cancel();
}

void OVRenameController::runEnded(Run *run, OVCommandExcecuter *runner, bool cancelled)
{
    // Taken out before the delegate hears of it, so isRunning inside the ending calls counts only
    // the other runs.
    mRuns.removeOne(run);
    run->list.remove();
    // The run goes once this call has read its runner.
    run->deleteLater();
    const QString error = runner->errorStr();
    // Tested first, so that error text left by a stopped run is not reported as a failure.
    if (cancelled) {
        if (OVRenameControllerDelegate *d = delegate()) {
            d->renameDidCancel(this);
            d->renameDiDFinish(this);
        }
        return;
    }
    // A run that crashed, failed or wrote an error line renamed nothing that
    // can be shown as done.
    const UtilityRunEnd &end = runner->runEnd();
    // The phrase may stand in either text, and finding it counts as a failure even when the run
    // itself ended soundly.
    const bool utilityError = HCUtility::isStringContainsKeyString(error, kUtilityError)
        || HCUtility::isStringContainsKeyString(runner->outStr(), kUtilityError);
    if (utilityError) {
        if (OVRenameControllerDelegate *d = delegate()) {
            // After an unsound ending the cause is reported in place of the error text. This
            // overload also passes the first list line, which the one used further down does not.
            d->renameDidFailWithError(mappedPasswordMismatch(end.isSound() ? error : end.cause()), this,
                                      run->firstLine);
            d->renameDiDFinish(this);
        }
        return;
    }
    if (!end.isSound()) {
        if (OVRenameControllerDelegate *d = delegate()) {
            d->renameDidFailWithError(mappedPasswordMismatch(end.cause()), this);
            d->renameDiDFinish(this);
        }
        return;
    }
    // Result lines are looked for in both texts; the line break keeps the last output line from
    // joining the first error line. Both are filled in by one arg call, so a "%2" inside the
    // output is left as it is.
    ParseRenameOperation(QStringLiteral("%1\n%2").arg(runner->outStr(), error).split(QLatin1Char('\n')), error);
    // The delegate is fetched again because the calls made while parsing may have changed it.
    if (OVRenameControllerDelegate *d = delegate())
        d->renameDiDFinish(this);
}

void OVRenameController::ParseRenameOperation(const QStringList &lines, const QString &errorText)
{
    OVRenameControllerDelegate *d = delegate();
    if (!d)
        return;
    RenameHandlerData record;
    QString collected;
    bool failed = false;
    bool anyResult = false;
    for (const QString &line : lines) {
        if (RIDUZAParser::ParseLineStrHandlerColumanOption(line, &record, 10) != RIDUZAParser::Parsed)
            continue;
        // Set before the thumbnail test, so a run whose result lines are all thumbnails still
        // counts as having results.
        anyResult = true;
        // The service renames the thumbnails with their file; they are
        // never reported on their own.
        if (isThumbnail(record.oldName()))
            continue;
        const QString status = record.operationStatus().toLower();
        if (status == QLatin1String("success")) {
            d->renameDidReceiveDataNewPath(record.oldName(), record.newName());
        } else if (status == QLatin1String("failed")) {
            d->renameDidReceiveErrorsForOldPathToNewPathForObj(record.errDesc(), record.oldName(), record.newName(),
                                                              this);
            failed = true;
        } else {
            // A status other than the two words counts as a failure, and the raw line joins the
            // final error text.
            collected += line;
            failed = true;
        }
    }
    // No result line: nothing was renamed, whatever the error text says (a
    // crash, a network failure after the reruns, or nothing at all).
    if (!anyResult) {
        failed = true;
        collected = errorText.trimmed().isEmpty() ? ZarnUtilityOperation::kNoOutputMessage : errorText;
    }
    // One failed item fails the whole: two successes and one failure give three item calls and
    // then renameDidFailWithError.
    if (failed)
        d->renameDidFailWithError(mappedPasswordMismatch(collected), this);
    else
        d->renameDidFinishSuccessfully(this);
}
