/*
 * Turns a legacy account's quota into display signals, from the stored quota file, the service's
 * reply to a recalculation request, or the listing database after a backup. loadQuotaDetails
 * chooses between the stored figures and a new request; the reload timer then redraws from the
 * file, while replies and backups store their figures before showing them. A recalculation sets
 * the job flag in the shared SessionState, and updateQuotaOfRsyncAcc draws no figures while the
 * session reports a job, so the reply, the failure and the closed proxy gate all clear it.
 * mRsyncQuotaCallerPtr marks the current request, and both connection callbacks compare against
 * it.
 */
#include "session/Quota.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "foundation/core/TextFormat.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/net/ProxyGate.h"
#include "foundation/net/ScriptURLConnection.h"
#include "foundation/net/URLRequest.h"
#include "foundation/config/HCUtilityAccount.h"
#include "platform/PropertyList.h"
#include "session/QuotaFigures.h"
#include "session/QuotaFile.h"
#include "session/SessionState.h"
#include "session/SessionValues.h"
#include "storage/sqlcipher/OVDatabaseWrapper.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>

namespace {

const QString kShouldPerformListing = QStringLiteral("Should perform listing for recalculate");
const QString kListingDone = QStringLiteral("Is listing done for recalculate");
const QString kLDBOperationInProgress = QStringLiteral("isLDBOperationInProgress");
const QString kRecalculatePath = QStringLiteral("/cgi-bin/recalculate_mac.cgi");

void trace(const QString &text, bool flush = true)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(text, flush);
}

QString applicationFile(int number)
{
    return OVSupportFileManager::ovFileManager()->pathForApplicationFile(number);
}

// The path is asked for again at each call, so no path from an earlier call is reused.
QuotaFile quotaFile()
{
    return QuotaFile(applicationFile(ApplicationFile::UserDetailsPath));
}

QString usedOfTotalText(double usedBytes, double totalBytes)
{
    return TextFormat::fill(HCLocalizedString(QStringLiteral("%@ of %@ used")),
                            {QuotaFigures::sizeText(usedBytes), QuotaFigures::sizeText(totalBytes)});
}

} // namespace

// The reload timer is connected once, here; the retry timer gets its connection when a request
// fails.
Quota::Quota(SessionState &state, QObject *parent)
    : QObject(parent)
    , mState(state)
{
    connect(&mUpdateRsyncQuotaTimer, &QTimer::timeout, this, &Quota::reloadQuotaDetails);
}

Quota::~Quota() = default;

// Null before the first request and once a reply has arrived. After a failure it still returns the
// failed connection, which waits there for its retry.
ScriptURLConnection *Quota::mRsyncQuotaCaller() const
{
    return mRsyncQuotaCallerPtr;
}

// --- The quota file ---

QVariantMap Quota::getQuotaDetails() const
{
    return quotaFile().read();
}

void Quota::updateQuotaDetails(const QVariantMap &quota)
{
    quotaFile().write(quota);
}

void Quota::updateQuotaDetailsForRsync(const QVariantMap &quota)
{
    const QuotaFile file = quotaFile();
    const QString storedUsed = file.usedText();
    // A used size of zero is stored as "0.000000", the same text lfText(0) gives, and counts as no
    // figure. Otherwise the new total is combined with the stored used size: with 300 MB stored, a
    // sign-in reporting 0 of 5120 leaves 300 of 5120.
    if (!storedUsed.isNull() && storedUsed != QuotaFigures::lfText(0)) {
        file.write({{QuotaFile::kTotal, quota.value(QuotaFile::kTotal)}, {QuotaFile::kUsed, storedUsed}});
        return;
    }
    file.write(quota);
}

// --- Legacy accounts ---

void Quota::setQuotaIntervals(int reloadMs, int retryMs)
{
    // Timers already running keep their interval; the new values apply from the next start of
    // each.
    mQuotaReloadMs = reloadMs;
    mQuotaRetryMs = retryMs;
}

void Quota::startRsyncQuotaReload()
{
    mUpdateRsyncQuotaTimer.stop();
    // The timer repeats until stopped, and each timeout redraws from the quota file without asking
    // the service.
    mUpdateRsyncQuotaTimer.start(mQuotaReloadMs);
}

void Quota::stopRsyncQuotaReload()
{
    mUpdateRsyncQuotaTimer.stop();
    // A retry armed by a failed recalculation belongs to the session too.
    mRsyncQuotaRetryTimer.stop();
}

void Quota::loadQuotaDetails()
{
    bool readable = false;
    // The raw dictionary is checked first because getQuotaDetails fills in figures even for a
    // missing file, so its result cannot show that nothing is stored.
    const QVariantMap stored = platform::PropertyList::readDictionary(
        applicationFile(ApplicationFile::UserDetailsPath), &readable);
    if (!readable || stored.isEmpty()) {
        recalculateQuota();
        return;
    }
    const double used = QuotaFigures::number(getQuotaDetails().value(QuotaFile::kUsed));
    // A stored used size of 0 counts as not yet known and leads to a recalculation, except for a
    // Zarn user, whose 0 is shown as it is.
    if (used > 0 || User::sharedUser()->isZarnUser())
        reloadQuotaDetails();
    else
        recalculateQuota();
}

void Quota::updateQuotaOfRsyncAcc(const QVariantMap &quota)
{
    emit alignQuotaLabelRight();
    // The label has been aligned by now, but texts and spinner stay as the running job left them.
    if (mState.isJobInProgress())
        return;
    const bool listingAsked = SessionValues::isTrue(ldbDetailForKey(kShouldPerformListing));
    const bool listingDone = SessionValues::isTrue(ldbDetailForKey(kListingDone));
    const bool databaseBusy = SessionValues::isTrue(ldbDetailForKey(kLDBOperationInProgress));
    // Figures are shown once a listing was asked for or is done, provided the listing database is
    // not busy. In the other cases the spinner runs, and the text below tells a busy database
    // ("Calculating") from a listing neither asked for nor done ("Recalculating").
    if ((listingAsked || listingDone) && !databaseBusy) {
        emit setMIsLDBDownloadingFromServer(false);
        const QVariantMap figures = quota.isEmpty() ? getQuotaDetails() : quota;
        const double used = QuotaFigures::number(figures.value(QuotaFile::kUsed));
        const double total = QuotaFigures::number(figures.value(QuotaFile::kTotal));
        // The level is capped for the display: 6144 MB used of 5120 is 120 percent and shows as
        // 100. An unknown total gives 0 here, whereas percentage() would give 100 for any used
        // size above 0.
        const long level = total > 0 ? std::min(100L, QuotaFigures::percentage(used, total)) : 0;
        showRsyncQuota(used, total, level);
        return;
    }
    emit showQuotaSpinner(true);
    emit setMIsLDBDownloadingFromServer(true);
    const QString text = HCLocalizedString(listingAsked || listingDone ? QStringLiteral("Calculating Quota...")
                                                                       : QStringLiteral("Recalculating Quota..."));
    emit setQuotaText(text, text);
}

// Takes megabytes, as the quota file keeps them, and converts to bytes for the size text: 5120 MB
// becomes 5368709120 bytes. Both the label and its tool tip get the full text.
void Quota::showRsyncQuota(double usedMB, double totalMB, long percentage)
{
    emit setQuotaPercentage(percentage);
    emit showQuotaSpinner(false);
    const QString text = usedOfTotalText(usedMB * QuotaFigures::kBytesPerMB, totalMB * QuotaFigures::kBytesPerMB);
    emit setQuotaText(text, text);
}

void Quota::recalculateQuota()
{
    emit alignQuotaLabelRight();
    emit showQuotaSpinner(true);
    const QString text = HCLocalizedString(QStringLiteral("Calculating Quota..."));
    emit setQuotaText(text, text);
    // Set before the request, since the proxy check can wait while the window takes input and the
    // reload timer runs; a redraw in that time would replace the text above.
    mState.flags.isJobInProgress = true;
    // A new recalculation replaces the retry of an earlier failed one.
    mRsyncQuotaRetryTimer.stop();
    // The signal goes out when the call returns true, which includes a closed gate; a check that
    // is busy or was ended sends none.
    if (callRsyncQuotaCalcultaion())
        emit recalculationRequested();
}

bool Quota::callRsyncQuotaCalcultaion()
{
    // The request carries the password: never through a proxy that has
    // not shown the service's pinned root. The window takes input while the
    // check waits; the application's close ends it.
    switch (mGate.ask(this, nullptr)) {
    case ProxyGate::Answer::Busy:
    case ProxyGate::Answer::Gone:
        // Nothing is touched here, neither the display nor the job flag: with Busy, the earlier
        // check is still waiting and its own call finishes the work.
        return false;
    case ProxyGate::Answer::Closed: {
        trace(QStringLiteral("Proxy Failure:Rsync quota recalculation failed"));
        emit showQuotaSpinner(false);
        const QString text = HCLocalizedString(QStringLiteral("Quota not calculated"));
        // The label gets the short text and the tool tip the gate's explanation. No retry is armed
        // on this path.
        emit setQuotaText(text, mGate.closedText());
        mState.flags.isJobInProgress = false;
        return true;
    }
    case ProxyGate::Answer::Open:
        break;
    }
    User *user = User::sharedUser();
    QString host = user->WebServerIP();
    // The request goes to the application host, whose name is derived from the web host's: "web7"
    // becomes "app7". Every "web" in the name is replaced.
    host.replace(QStringLiteral("web"), QStringLiteral("app"));
    const QUrl url(QStringLiteral("https://") + host + kRecalculatePath);
    URLRequest request = URLRequest::formRequest(
        url, URLRequest::formBody({{QStringLiteral("USER"), user->UserName()}, {QStringLiteral("PASSWD"), user->Password()}}));
    request.setHeader("User-Agent", HCUtility::getUserAgent().toUtf8());
    request.timeoutMs = URLRequest::kUploadTimeoutMs;
    request.totalTimeoutMs = URLRequest::kUploadTimeoutMs;
    // One request is current at a time. The earlier one is stopped and released before the pointer
    // moves on, and a late callback from it no longer matches the pointer.
    if (mRsyncQuotaCallerPtr) {
        mRsyncQuotaCallerPtr->stopLoading();
        mRsyncQuotaCallerPtr->deleteLater();
    }
    mRsyncQuotaCallerPtr = ScriptURLConnection::initWithRequestAndRetryRequest(request, request, this);
    mRsyncQuotaCallerPtr->setDelegate(this);
    mRsyncQuotaCallerPtr->startLoading();
    return true;
}

void Quota::ConnectionDidReceivedDataConnection(const QByteArray &data, ScriptURLConnection *connection)
{
    emit alignQuotaLabelRight();
    if (connection && connection == mRsyncQuotaCallerPtr) {
        // Cleared before the reply is read, so the finished connection is no longer the current
        // one.
        mRsyncQuotaCallerPtr = nullptr;
        rsyncQuotaReplyReceived(data);
    }
    // An outdated connection is released too, though its data is ignored. deleteLater is used
    // because the connection may still be running the code that called this method.
    if (connection)
        connection->deleteLater();
}

// Expects "total:used". For example "10485760:5242880" gives 10240 MB total and 5120 MB used, so
// the level is 50. The figures are stored before they are shown, so the next reload draws the same
// values.
void Quota::rsyncQuotaReplyReceived(const QByteArray &data)
{
    QString text = QString::fromUtf8(data);
    // Whitespace goes first, so a trailing line break does not end up in the used figure.
    text.remove(QRegularExpression(QStringLiteral("[\\s]")));
    const QStringList fields = text.split(QLatin1Char(':'));
    if (fields.size() == 2) {
        // The reply is in kilobytes.
        const double total = QuotaFigures::number(fields.at(0)) / 1024;
        const double used = QuotaFigures::number(fields.at(1)) / 1024;
        updateQuotaDetails({{QuotaFile::kTotal, QuotaFigures::lfText(total)},
                            {QuotaFile::kUsed, QuotaFigures::lfText(used)}});
        showRsyncQuota(used, total, QuotaFigures::percentage(used, total));
    } else if (fields.size() < 2) {
        emit showQuotaSpinner(false);
    }
    mState.flags.isJobInProgress = false;
}

void Quota::connectionFailedWithErrorConnection(const ConnectionError &error, ScriptURLConnection *connection)
{
    emit showQuotaSpinner(false);
    if (connection && connection == mRsyncQuotaCallerPtr) {
        // The display would otherwise stay frozen until the retry.
        mState.flags.isJobInProgress = false;
        // Without this, every failure would add one more handler, and a single timeout would start
        // the connection several times.
        disconnect(&mRsyncQuotaRetryTimer, nullptr, this, nullptr);
        // The retry starts the same connection object again, so it is kept alive here. The guarded
        // pointer turns null if the connection is deleted meanwhile, and the comparison drops a
        // retry whose connection has been replaced.
        connect(&mRsyncQuotaRetryTimer, &QTimer::timeout, this, [this, retry = QPointer<ScriptURLConnection>(connection)] {
            if (retry && retry == mRsyncQuotaCallerPtr)
                retry->startLoading();
        });
        mRsyncQuotaRetryTimer.setSingleShot(true);
        mRsyncQuotaRetryTimer.start(mQuotaRetryMs);
        return;
    }
    // Reached for a connection that is not the current one: it is logged and released, with no
    // retry.
    trace(QStringLiteral("Sync Quota call Error : %1").arg(error.localizedDescription), false);
    if (connection)
        connection->deleteLater();
}

// --- After a backup or a delete ---

void Quota::updateQuotaAfterBackupUsingLDB()
{
    QString rootPath;
    const QString details = applicationFile(ApplicationFile::LDBDetailsFilePath);
    // Without a details file the root path stays empty, and the query below is still made.
    if (QFileInfo::exists(details))
        rootPath = platform::PropertyList::readDictionary(details).value(QStringLiteral("Subaccount Path")).toString();
    const QString userName = User::sharedUser()->UserName();
    QString folder = applicationFile(ApplicationFile::LDBFolder);
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    OVDatabaseWrapper database;
    // The query runs on the calling thread, which may be the database's worker; it yields bytes,
    // while the quota file and the display work in megabytes.
    const double usedBytes = database.usedQuotaForUserMasterDBPathMainDBNameRootPathShouldEncryptError(
        userName, folder, userName, rootPath, false, nullptr);
    const double usedMB = usedBytes / QuotaFigures::kBytesPerMB;
    if (QThread::currentThread() == thread()) {
        storeAndShowLDBQuota(usedMB);
        return;
    }
    // Queued to this object's thread, where the file and the signals belong. With this object as
    // the context, the call is dropped if the object is destroyed first.
    QMetaObject::invokeMethod(this, [this, usedMB] { storeAndShowLDBQuota(usedMB); }, Qt::QueuedConnection);
}

void Quota::storeAndShowLDBQuota(double usedMB)
{
    // The listing database knows just the used size, so the total comes from the quota file. If
    // that file cannot be read the total is 0, nothing is written, and the level shown is 0.
    const QVariantMap quota{{QuotaFile::kTotal, getQuotaDetails().value(QuotaFile::kTotal)},
                            {QuotaFile::kUsed, usedMB}};
    updateQuotaDetails(quota);
    updateQuotaOfRsyncAcc(quota);
}

// --- The listing-database details file ---

void Quota::setLDBDetailForKey(const QVariant &value, const QString &key)
{
    const QString path = applicationFile(ApplicationFile::LDBDetailsFilePath);
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    bool ok = false;
    QVariantMap details = platform::PropertyList::readDictionary(path, &ok);
    // An unreadable file is left alone: writing now would replace all its other keys with this
    // single one.
    if (!ok)
        return;
    details.insert(key, value);
    QString error;
    // It holds the scrambled account password.
    if (!platform::PropertyList::write(path, details, platform::PlistFormat::Xml, platform::FileAccess::Secret, &error))
        trace(QStringLiteral("Could not write %1: %2").arg(path, error));
}

QVariant Quota::ldbDetailForKey(const QString &key)
{
    const QString path = applicationFile(ApplicationFile::LDBDetailsFilePath);
    if (path.isEmpty())
        return {};
    // A key that is not there gives an invalid QVariant.
    return platform::PropertyList::readDictionary(path).value(key);
}
