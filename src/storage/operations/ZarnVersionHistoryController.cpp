/*
 * Turns the current settings into one utility command, runs it and hands the parsed version rows
 * to the delegate. StartVersionHistory() gathers the operation type, the options and the key
 * choice, and zarnTaskFinished() sorts the ending into cancelled, failed or listed. The settings
 * must be in place before the start; the file path, the local disk flag and the computer name are
 * read again when the rows are built, so they should not change during a run.
 */
#include "storage/operations/ZarnVersionHistoryController.h"

#include "storage/utility/OVCommandExcecuter.h"
#include "storage/utility/RIDUZAParser.h"
#include "storage/utility/VersionData.h"
#include "storage/operations/ZarnVersionHistoryControllerDelegateProtocol.h"

#include "foundation/config/HCUtilityAccount.h"
#include "foundation/system/HCUtilityCrypto.h"
#include "foundation/system/HCUtilityFiles.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"

#include <QDateTime>
#include <QLocale>

ZarnVersionHistoryController::ZarnVersionHistoryController(QObject *parent)
    : ZarnUtilityOperation(parent)
    , mFilePathValue(QLatin1String(""))
{
}

ZarnVersionHistoryController::~ZarnVersionHistoryController() = default;

void ZarnVersionHistoryController::setDelegate(ZarnVersionHistoryControllerDelegateProtocol *delegate)
{
    mDelegateObj.set(delegate);
}

void ZarnVersionHistoryController::setFilePath(const QString &path)
{
    // Only a null string is ignored; an empty one that is not null replaces the path.
    if (!path.isNull())
        mFilePathValue = path;
}

void ZarnVersionHistoryController::setDestination(const QString &folder)
{
    if (!folder.isNull())
        mDestinationFolder = folder;
}

// The local disk flag wins over the account kind, and each account kind looks only at its own
// trash flag. On a dedup server with mIsDedupTrash false the answer is 24, even if mIsZarnTrash is
// true.
int ZarnVersionHistoryController::operationType() const
{
    if (mIsLocalDisk)
        return 28;
    if (HCUtility::isDedupServer())
        return mIsDedupTrash ? 25 : 24;
    return mIsZarnTrash ? 27 : 26;
}

QVariantMap ZarnVersionHistoryController::operationOptions() const
{
    QVariantMap options{{QStringLiteral("proxyargument"), mProxyObject.proxyArgument()},
                        {QStringLiteral("filepath"), mFilePathValue}};
    // A local disk listing never carries the device id, even on a dedup server.
    if (mIsLocalDisk)
        options.insert(QStringLiteral("poratbleDest"), mDestinationFolder);
    else if (HCUtility::isDedupServer())
        options.insert(QStringLiteral("deviceid"), mDeviceId);
    return options;
}

bool ZarnVersionHistoryController::addsPrivateKey() const
{
    // A local disk run gets the key argument whatever the key; other runs get it only when the
    // user's key is not the default one.
    return mIsLocalDisk || !User::sharedUser()->isDefaultKey();
}

void ZarnVersionHistoryController::StartVersionHistory()
{
    // The refusal runs after this call has returned, so the delegate is looked up then and may
    // have changed or gone.
    if (!beginRun([this] {
            if (ZarnVersionHistoryControllerDelegateProtocol *d = delegate())
                d->ZarnVersionHistoryDidFailWithError(kAlreadyRunningMessage, this);
        }))
        return;
    // Must come before the arguments are built, since operationOptions() takes the proxy argument
    // from mProxyObject.
    setProxyObjectWithSettingsFile(proxySettingsFile());
    if (mIsLocalDisk)
        HCUtility::createTempCheckSums(User::sharedUser()->UserName());
    const QStringList arguments =
        OVSupportFileManager::ovFileManager()->getArgumentsForOperationTypeIsRetryWithObjectShouldAddPrivateKeyArg(
            operationType(), false, operationOptions(), addsPrivateKey());
    launch(arguments, OVCommandExcecuter::General);
}

QList<FileSystemNode> ZarnVersionHistoryController::versionRows(const QString &output) const
{
    const QLocale c = QLocale::c();
    QList<FileSystemNode> rows;
    VersionData record;
    const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        if (RIDUZAParser::ParseLineStrHandlerColumanOption(line, &record, 3) != RIDUZAParser::Parsed)
            continue;
        const double size = record.SizeinBytes();
        // Converting a negative double to an unsigned type is undefined in C++, so anything not
        // above zero becomes 0: -1 gives 0, 1536 gives 1536.
        const quint64 bytes = size > 0 ? quint64(size) : 0;
        // The C locale keeps the result free of the user's regional settings: "2024/03/05
        // 14:07:09" becomes "03/05/2024 14:07:09". A date that cannot be read leaves the row in
        // the list with a null date.
        const QDateTime date = c.toDateTime(record.LMD().trimmed(), QStringLiteral("yyyy/MM/dd HH:mm:ss"));
        const QVariant dateText =
            date.isValid() ? QVariant(c.toString(date, QStringLiteral("MM/dd/yyyy HH:mm:ss"))) : QVariant();
        FileSystemNode row(mFilePathValue, HCUtility::formatedFileSizeAsString(QVariant::fromValue(bytes)), dateText,
                           true, record.version());
        row.setSizeInBytes(QVariant::fromValue(bytes));
        if (mIsLocalDisk)
            row.setMpcName(mMpcName);
        rows << row;
    }
    return rows;
}

void ZarnVersionHistoryController::zarnTaskFinished(OVCommandExcecuter *runner)
{
    const UtilityRunEnd end = runEnd();
    // The run is closed before the delegate hears of it, so a callback may start the next listing
    // without being refused, and a missing delegate does not leave the run open. The returned
    // cancel mark is not needed, as the verdict above already holds it.
    endRun();
    ZarnVersionHistoryControllerDelegateProtocol *d = delegate();
    if (!d)
        return;
    if (end.isCancelled()) {
        d->ZarnVersionHistoryDidCancel(this);
        return;
    }
    // Versions read before a crash or an error are not the file's versions.
    if (!end.isSound()) {
        d->ZarnVersionHistoryDidFailWithError(end.cause(), this);
        return;
    }
    const QList<FileSystemNode> rows = versionRows(runner->outStr());
    // A stored file has at least one version: an answer without any is a
    // failure, told by the error text, or by the answer itself.
    if (rows.isEmpty()) {
        d->ZarnVersionHistoryDidFailWithError(unreadAnswerCause(runner), this);
        return;
    }
    d->ZarnVersionHistoryDidFinishSuccessfullyWithOutput(this, rows);
}
