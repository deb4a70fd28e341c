/*
 * Runs the transfer utility for the account's quota and reads total, used and file count out of
 * its text. runCalQuota opens the run and picks the first query; zarnTaskFinished then reports a
 * result, a cancel or a failure, or launches another query within the same run. mQuotaRetryCount
 * carries over from one launch to the next and bounds these reruns. The proxy set in runCalQuota
 * serves the reruns too, so the query methods count on runCalQuota having gone first.
 */
#include "storage/operations/ZarnQuotaController.h"
#include "storage/operations/UtilityErrorPhrases.h"

#include "storage/utility/OVCommandExcecuter.h"
#include "storage/utility/QuotaHandlerData.h"
#include "storage/utility/RIDUZAParser.h"
#include "storage/sqlcipher/StorageTrace.h"
#include "storage/operations/ZarnQuotaControllerDelegateProtocol.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/system/HCUtilityParsers.h"
#include "foundation/config/OVSupportFileManager.h"

namespace {

const QString kFromFile = QStringLiteral("FromFile");
// Phrases looked for in the error text, whose localized form is shown in place of the utility's
// own wording.
const QStringList kMappedPhrases{UtilityErrorPhrases::kAccountUnderMaintenance,
                                 UtilityErrorPhrases::kEncryptionVerificationFailed};

} // namespace

ZarnQuotaController::ZarnQuotaController(QObject *parent)
    : ZarnUtilityOperation(parent)
    , mCommandTypeValue(QLatin1String(""))
{
}

ZarnQuotaController::~ZarnQuotaController() = default;

void ZarnQuotaController::setDelegate(ZarnQuotaControllerDelegateProtocol *delegate)
{
    mDelegateObj.set(delegate);
}

void ZarnQuotaController::runCalQuota()
{
    if (!beginRun([this] {
            if (ZarnQuotaControllerDelegateProtocol *d = delegate())
                d->ZarnQuotaCalculationDidFailWithError(kAlreadyRunningMessage, this);
        }))
        return;
    setProxyObjectWithSettingsFile(proxySettingsFile());
    // Any other command type, the empty default included, means the live query.
    if (mCommandTypeValue == kFromFile)
        calculateQuotaFromFile();
    else
        calculateQuotaWithError();
}

bool ZarnQuotaController::calculateQuotaFromFile()
{
    runQuery(5);
    return true;
}

bool ZarnQuotaController::calculateQuotaWithError()
{
    runQuery(4);
    return true;
}

// Launches without beginRun, which is what lets a rerun continue the run that runCalQuota opened.
void ZarnQuotaController::runQuery(int operationType)
{
    const QVariantMap options{{QStringLiteral("proxyargument"), mProxyObject.proxyArgument()}};
    launch(OVSupportFileManager::ovFileManager()->getArgumentsForOperationTypeIsRetryWithObjectShouldAddPrivateKeyArg(
               operationType, false, options, true),
           OVCommandExcecuter::General);
}

bool ZarnQuotaController::isFailedRun(const QString &output, const QString &error)
{
    // The greeting is compared as a whole text: alone it means that the utility connected and gave
    // no answer, while a greeting followed by figures passes.
    return HCUtility::isStringContainsKeyString(output, QStringLiteral("ERROR"))
        || HCUtility::isStringContainsKeyString(error, QStringLiteral("ERROR"))
        || HCUtility::isStringContainsKeyString(output, QStringLiteral("error"))
        || HCUtility::isStringContainsKeyString(error, QStringLiteral("error"))
        || output == QLatin1String("connection established\n");
}

QVariantMap ZarnQuotaController::quotaFromOutput(const QString &output, bool fromFile)
{
    // Started as empty and not null texts, so a figure that no line carries reaches the delegate
    // as "".
    QString total = QLatin1String("");
    QString used = QLatin1String("");
    QString count = QLatin1String("");
    const QStringList lines = output.split(QLatin1Char('\n'));
    QuotaHandlerData record;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // A line "<a x" followed by "y>" is joined to "<a x y>", and the index moves past the
        // second half. At most one following line is added.
        QString line = lines.at(i);
        // The utility may break an element over two lines.
        if (line.startsWith(QLatin1Char('<')) && !line.endsWith(QLatin1Char('>')) && i + 1 < lines.size())
            line += QLatin1Char(' ') + lines.at(++i);
        if (RIDUZAParser::ParseLineStrHandlerColumanOption(line, &record, 5) != RIDUZAParser::Parsed)
            continue;
        // Null means that the line had no such figure, so an earlier value is kept. When several
        // lines carry one, the last wins.
        if (!record.totalQuota().isNull())
            total = record.totalQuota();
        if (!record.usedQuota().isNull())
            used = record.usedQuota();
        if (!record.totalFilesCount().isNull())
            count = record.totalFilesCount();
    }
    // The text up to the first blank is kept: "1024 bytes" becomes "1024", and a text without a
    // blank stays whole.
    if (fromFile)
        used = used.section(QLatin1Char(' '), 0, 0);
    return QVariantMap{{QStringLiteral("totalquota"), total},
                       {QStringLiteral("usedquota"), used},
                       {QStringLiteral("filecount"), count}};
}

bool ZarnQuotaController::hasFigure(const QVariantMap &quota)
{
    for (auto it = quota.cbegin(); it != quota.cend(); ++it) {
        // A "0" counts as a figure, so an empty account still gets an answer.
        if (!it.value().toString().isEmpty())
            return true;
    }
    return false;
}

void ZarnQuotaController::finishWithFailure(const QString &message)
{
    // The run ends before the callback, so the delegate may start the next query from there.
    endRun();
    if (ZarnQuotaControllerDelegateProtocol *d = delegate())
        d->ZarnQuotaCalculationDidFailWithError(message, this);
}

void ZarnQuotaController::zarnTaskFinished(OVCommandExcecuter *runner)
{
    const QString output = runner->outStr();
    const QString error = runner->errorStr();
    // Tested ahead of the failure check; otherwise the error text of a stopped run could set off a
    // rerun.
    if (isCancelled()) {
        endRun();
        if (ZarnQuotaControllerDelegateProtocol *d = delegate())
            d->ZarnQuotaCalculationDidCancel(this);
        return;
    }
    const UtilityRunEnd end = runEnd();
    if (isFailedRun(output, error) || end.kind() == UtilityRunEnd::Kind::ErrorLine) {
        StorageTrace::appInterface(QStringLiteral("Quota failed with error:%1 Output:%2 retry count:%3")
                                       .arg(error, output, QString::number(mQuotaRetryCount)),
                                   true);
        // The old value is compared, so with a limit of 2 the counts 0, 1 and 2 each lead to a
        // rerun and 3 gives up: four runs when starting from 0. The run is not ended in between,
        // and the delegate hears nothing of the reruns.
        const long before = mQuotaRetryCount++;
        if (before > kRetryLimit) {
            StorageTrace::appInterface(
                QStringLiteral("Quota failed ...Quota retry count limit exceeded:%1").arg(mQuotaRetryCount), true);
            // The message is the first text that is not blank: the output, then the error text,
            // then the cause of the run's end.
            finishWithFailure(!output.trimmed().isEmpty() ? output
                              : !error.trimmed().isEmpty() ? error
                                                           : end.cause());
            return;
        }
        // Every rerun asks the live figures.
        calculateQuotaWithError();
        return;
    }
    // Figures of a run that crashed or failed are not the account's.
    StorageTrace::appInterface(
        QStringLiteral("Quota %1 with Output:%2 ").arg(end.isSound() ? QStringLiteral("Success") : end.kindText(), output),
        true);
    if (end.isSound() && !output.isEmpty()) {
        mQuotaRetryCount = 0;
        const QVariantMap quota = quotaFromOutput(output, mCommandTypeValue == kFromFile);
        // An answer without a single figure is no quota.
        if (!hasFigure(quota)) {
            // Text without figures is likely a message from the utility, so its first line becomes
            // the failure text.
            finishWithFailure(UtilityRunEnd::firstLineOf(output));
            return;
        }
        endRun();
        if (ZarnQuotaControllerDelegateProtocol *d = delegate())
            d->ZarnQuotaCalculationDidFinishSuccessfullyWithOutput(this, quota);
        return;
    }
    for (const QString &phrase : kMappedPhrases) {
        if (HCUtility::isStringContainsKeyString(error, phrase)) {
            finishWithFailure(HCLocalizedString(phrase));
            return;
        }
    }
    // A sound run that wrote no output and no known phrase has no message to show, hence the null
    // text.
    finishWithFailure(end.isSound() ? QString() : end.cause());
}
