/*
 * Runs one general utility command and hands its output and error text to a callback, once. The
 * static run makes a job that disposes of itself; start stores the callback, launches, and
 * zarnTaskFinished delivers the result. The classify methods keep no state: they turn error text
 * into a category by searching for known phrases, and the order of their tests settles texts that
 * match several.
 */
#include "storage/operations/ZarnDeviceJob.h"

#include "storage/operations/UtilityErrorPhrases.h"
#include "storage/utility/OVCommandExcecuter.h"

#include "foundation/config/HCLocalizedString.h"

namespace {

using namespace UtilityErrorPhrases;

bool holdsAny(const QString &text, const QStringList &phrases, Qt::CaseSensitivity cs)
{
    for (const QString &phrase : phrases) {
        if (text.contains(phrase, cs))
            return true;
    }
    return false;
}

const QStringList kListingNetwork = {kCouldNotConnect, kRequestTimedOut, kOffline, kNetworkUnreachable,
                                     kConnectionReset};
const QStringList kListingKey = {kEncryptionVerificationFailed, kShortEncryptionKey, kEncryptionKeyRequired};

const QStringList kRunNetwork = {kNetworkUnreachable, kRequestTimedOut, kCouldNotConnect};
const QStringList kRunAuthentication = {kAuthenticationFailed, kEncryptionVerificationFailed};
const QStringList kAccountPhrases = {kPasswordMismatch,        kAccountCancelled, kAccountExpired,
                                     kAccountUnderMaintenance, kQuotaExceeded,    kAccountBlocked};

} // namespace

ZarnDeviceJob::ZarnDeviceJob(QObject *parent) : ZarnUtilityOperation(parent) {}

void ZarnDeviceJob::run(QObject *context, const QStringList &arguments, Done done)
{
    auto *job = new ZarnDeviceJob(context);
    job->start(arguments, [job, done = std::move(done)](const Result &result) {
        // Deletion is deferred, so the job outlives this callback even though it is scheduled
        // before done runs.
        job->deleteLater();
        if (done)
            done(result);
    });
}

void ZarnDeviceJob::start(const QStringList &arguments, Done done)
{
    // Stored before the launch, so that a run ending early finds its callback.
    mDone = std::move(done);
    beginRun();
    setExecutorPath(HCLocalizedString(QStringLiteral("ExecuterPathZarn")));
    launch(arguments, OVCommandExcecuter::General);
}

void ZarnDeviceJob::zarnTaskFinished(OVCommandExcecuter *runner)
{
    if (!takeEnding())
        return;
    // The callers take any error text for a failure: a run that crashed or
    // failed without a word gets its cause as that text.
    const UtilityRunEnd end = runEnd();
    const Result result{runner->outStr(), end.isSound() ? runner->errorStr() : end.cause()};
    // The callback is moved into a local, so it does not depend on the member while it runs.
    if (Done done = std::move(mDone))
        done(result);
}

ZarnDeviceJob::ListingError ZarnDeviceJob::classifyListing(const QString &error)
{
    // Network phrases win: a text with both a timeout and a key phrase is classed as Network.
    if (holdsAny(error, kListingNetwork, Qt::CaseInsensitive))
        return ListingError::Network;
    if (holdsAny(error, kListingKey, Qt::CaseInsensitive))
        return ListingError::Key;
    if (error.contains(kAccountNotConfigured, Qt::CaseInsensitive))
        return ListingError::NotConfigured;
    if (error.contains(kNoDevicesFound, Qt::CaseInsensitive))
        return ListingError::NoDevices;
    return ListingError::Other;
}

bool ZarnDeviceJob::isKeyVerificationText(const QString &error)
{
    return error.contains(kEncryptionVerificationFailed, Qt::CaseInsensitive)
           || error.contains(kShortEncryptionKey, Qt::CaseInsensitive);
}

ZarnDeviceJob::RunError ZarnDeviceJob::classifyRun(const QString &error, bool isLink)
{
    const bool network = holdsAny(error, kRunNetwork, Qt::CaseSensitive);
    // For a link, network trouble outranks all else; otherwise it comes after the name and
    // authentication tests. A text with a timed-out request and failed authentication is Network
    // for a link and Authentication without one.
    if (isLink && network)
        return RunError::Network;
    if (!isLink && error.contains(kNickNameExists))
        return RunError::NameExists;
    if (holdsAny(error, kRunAuthentication, Qt::CaseSensitive))
        return RunError::Authentication;
    if (network)
        return RunError::Network;
    if (!accountPhrase(error).isEmpty())
        return RunError::Account;
    return RunError::Other;
}

QString ZarnDeviceJob::accountPhrase(const QString &error)
{
    // The list's order decides, not the position in the text. No match gives a null string, which
    // classifyRun reads as no account problem.
    for (const QString &phrase : kAccountPhrases) {
        if (error.contains(phrase))
            return phrase;
    }
    return QString();
}
