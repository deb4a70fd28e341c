// Where the quota comes from for each kind of account, the per-account quota
// file that keeps the last known figures, the 30 s reload and the
// recalculation request of legacy accounts, and the replies of the two
// connections the main controller opens itself.

#include "shell/OVMainController.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "foundation/core/TextFormat.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/net/DomainResponseHandler.h"
#include "foundation/net/ProxyController.h"
#include "foundation/net/ScriptURLConnection.h"
#include "foundation/net/URLRequest.h"
#include "platform/PropertyList.h"
#include "shell/OVTabViewController.h"
#include "session/FormConnection.h"
#include "session/QuotaFigures.h"
#include "session/QuotaFile.h"
#include "session/SessionValues.h"
#include "storage/operations/ZarnQuotaCalculation.h"
#include "storage/operations/ZarnQuotaController.h"
#include "storage/sqlcipher/OVDatabaseWrapper.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QRegularExpression>
#include <QThread>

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

// --- Storage-service accounts ---

void OVMainController::calQuota(const QString &commandType)
{
    OVTabViewController *tabs = mTabViewControllerPtr;
    if (!tabs)
        return;
    tabs->setMZarnUsedQuota(0);
    tabs->showQuotaSpinner(true);
    // Each request lives until its callback on the tab controller releases it.
    if (HCUtility::isPrivateCloud()) {
        auto *request = new ZarnQuotaCalculation(tabs);
        request->setDelegate(tabs);
        request->calculateQuota();
        return;
    }
    tabs->setMZarnTotalQuota(0);
    auto *request = new ZarnQuotaController(tabs);
    request->setQuotaRetryCount(0);
    request->setExecutorPath(HCLocalizedString(QStringLiteral("ExecuterPathZarn")));
    request->setProxyObjectWithSettingsFile(ProxyController::settingsFilePath());
    request->setCommandType(commandType);
    request->setDelegate(tabs);
    request->runCalQuota();
}

// --- Legacy accounts ---

void OVMainController::setQuotaIntervals(int reloadMs, int retryMs)
{
    mQuotaReloadMs = reloadMs;
    mQuotaRetryMs = retryMs;
}

void OVMainController::startRsyncQuotaReload()
{
    mUpdateRsyncQuotaTimer.stop();
    connect(&mUpdateRsyncQuotaTimer, &QTimer::timeout, this, &OVMainController::reloadQuotaDetails,
            Qt::UniqueConnection);
    mUpdateRsyncQuotaTimer.start(mQuotaReloadMs);
}

void OVMainController::stopRsyncQuotaReload()
{
    mUpdateRsyncQuotaTimer.stop();
    // A retry armed by a failed recalculation belongs to the session too.
    mRsyncQuotaRetryTimer.stop();
}

void OVMainController::loadQuotaDetails()
{
    bool readable = false;
    const QVariantMap stored = platform::PropertyList::readDictionary(
        applicationFile(ApplicationFile::UserDetailsPath), &readable);
    if (!readable || stored.isEmpty()) {
        recalculateQuota();
        return;
    }
    const double used = QuotaFigures::number(getQuotaDetails().value(QuotaFile::kUsed));
    if (used > 0 || User::sharedUser()->isZarnUser())
        reloadQuotaDetails();
    else
        recalculateQuota();
}

void OVMainController::updateQuotaOfRsyncAcc(const QVariantMap &quota)
{
    OVTabViewController *tabs = mTabViewControllerPtr;
    if (tabs)
        tabs->alignQuotaLabelRight();
    if (isJobInProgress() || !tabs)
        return;
    const bool listingAsked = SessionValues::isTrue(ldbDetailForKey(kShouldPerformListing));
    const bool listingDone = SessionValues::isTrue(ldbDetailForKey(kListingDone));
    const bool databaseBusy = SessionValues::isTrue(ldbDetailForKey(kLDBOperationInProgress));
    if ((listingAsked || listingDone) && !databaseBusy) {
        tabs->setMIsLDBDownloadingFromServer(false);
        const QVariantMap figures = quota.isEmpty() ? getQuotaDetails() : quota;
        const double used = QuotaFigures::number(figures.value(QuotaFile::kUsed));
        const double total = QuotaFigures::number(figures.value(QuotaFile::kTotal));
        const long level = total > 0 ? std::min(100L, QuotaFigures::percentage(used, total)) : 0;
        showRsyncQuota(used, total, level);
        return;
    }
    tabs->showQuotaSpinner(true);
    tabs->setMIsLDBDownloadingFromServer(true);
    const QString text = HCLocalizedString(listingAsked || listingDone ? QStringLiteral("Calculating Quota...")
                                                                       : QStringLiteral("Recalculating Quota..."));
    tabs->setQuotaText(text, text);
}

void OVMainController::showRsyncQuota(double usedMB, double totalMB, long percentage)
{
    OVTabViewController *tabs = mTabViewControllerPtr;
    if (!tabs)
        return;
    tabs->setQuotaPercentage(percentage);
    tabs->showQuotaSpinner(false);
    const QString text = usedOfTotalText(usedMB * QuotaFigures::kBytesPerMB, totalMB * QuotaFigures::kBytesPerMB);
    tabs->setQuotaText(text, text);
}

void OVMainController::recalculateQuota()
{
    if (OVTabViewController *tabs = mTabViewControllerPtr) {
        tabs->alignQuotaLabelRight();
        tabs->showQuotaSpinner(true);
        const QString text = HCLocalizedString(QStringLiteral("Calculating Quota..."));
        tabs->setQuotaText(text, text);
    }
    mState.isJobInProgress = true;
    // A new recalculation replaces the retry of an earlier failed one.
    mRsyncQuotaRetryTimer.stop();
    callRsyncQuotaCalcultaion();
    notifyDaemonWithOpCodeForbackupset(QStringLiteral("quta"));
}

void OVMainController::callRsyncQuotaCalcultaion()
{
    // The request carries the password: never through a proxy that has
    // not shown the service's pinned root.
    if (!DomainResponseHandler::isValidResponse()) {
        trace(QStringLiteral("Proxy Failure:Rsync quota recalculation failed"));
        if (OVTabViewController *tabs = mTabViewControllerPtr)
            tabs->showQuotaSpinner(false);
        mState.isJobInProgress = false;
        return;
    }
    User *user = User::sharedUser();
    QString host = user->WebServerIP();
    host.replace(QStringLiteral("web"), QStringLiteral("app"));
    const QUrl url(QStringLiteral("https://") + host + kRecalculatePath);
    URLRequest request = URLRequest::formRequest(
        url, URLRequest::formBody({{QStringLiteral("USER"), user->UserName()}, {QStringLiteral("PASSWD"), user->Password()}}));
    request.setHeader("User-Agent", HCUtility::getUserAgent().toUtf8());
    request.timeoutMs = URLRequest::kUploadTimeoutMs;
    if (mRsyncQuotaCallerPtr) {
        mRsyncQuotaCallerPtr->stopLoading();
        mRsyncQuotaCallerPtr->deleteLater();
    }
    mRsyncQuotaCallerPtr = ScriptURLConnection::initWithRequestAndRetryRequest(request, request, this);
    mRsyncQuotaCallerPtr->setDelegate(this);
    mRsyncQuotaCallerPtr->startLoading();
}

ScriptURLConnection *OVMainController::setupConnectionForURLAndRetryURLWithHTTPBodyWithOutPutFormat(
    const QUrl &url, const QUrl &retryUrl, const QByteArray &body, const QString &outputFormat)
{
    return startFormConnection(url, retryUrl, body, outputFormat, this, this);
}

ScriptURLConnection *OVMainController::startFormConnection(const QUrl &url, const QUrl &retryUrl, const QByteArray &body,
                                                           const QString &outputFormat,
                                                           ScriptURLConnectionDelegate *delegate, QObject *parent)
{
    return ::startFormConnection(url, retryUrl, body, outputFormat, delegate, parent);
}

void OVMainController::ConnectionDidReceivedDataConnection(const QByteArray &data, ScriptURLConnection *connection)
{
    if (OVTabViewController *tabs = mTabViewControllerPtr)
        tabs->alignQuotaLabelRight();
    if (connection && connection == mRsyncQuotaCallerPtr) {
        mRsyncQuotaCallerPtr = nullptr;
        rsyncQuotaReplyReceived(data);
    } else if (connection && connection == mGetAccessTokenConnection) {
        mGetAccessTokenConnection = nullptr;
        upgradeTokenReplyReceived(data);
    }
    if (connection)
        connection->deleteLater();
}

void OVMainController::rsyncQuotaReplyReceived(const QByteArray &data)
{
    QString text = QString::fromUtf8(data);
    text.remove(QRegularExpression(QStringLiteral("[\\s]")));
    const QStringList fields = text.split(QLatin1Char(':'));
    OVTabViewController *tabs = mTabViewControllerPtr;
    if (fields.size() == 2) {
        // The reply is in kilobytes.
        const double total = QuotaFigures::number(fields.at(0)) / 1024;
        const double used = QuotaFigures::number(fields.at(1)) / 1024;
        updateQuotaDetails({{QuotaFile::kTotal, QuotaFigures::lfText(total)},
                            {QuotaFile::kUsed, QuotaFigures::lfText(used)}});
        showRsyncQuota(used, total, QuotaFigures::percentage(used, total));
    } else if (fields.size() < 2 && tabs) {
        tabs->showQuotaSpinner(false);
    }
    mState.isJobInProgress = false;
}

void OVMainController::connectionFailedWithErrorConnection(const ConnectionError &error,
                                                           ScriptURLConnection *connection)
{
    if (OVTabViewController *tabs = mTabViewControllerPtr)
        tabs->showQuotaSpinner(false);
    if (connection && connection == mRsyncQuotaCallerPtr) {
        // The display would otherwise stay frozen until the retry.
        mState.isJobInProgress = false;
        disconnect(&mRsyncQuotaRetryTimer, nullptr, this, nullptr);
        connect(&mRsyncQuotaRetryTimer, &QTimer::timeout, this, [this, retry = QPointer<ScriptURLConnection>(connection)] {
            if (retry && retry == mRsyncQuotaCallerPtr)
                retry->startLoading();
        });
        mRsyncQuotaRetryTimer.setSingleShot(true);
        mRsyncQuotaRetryTimer.start(mQuotaRetryMs);
        return;
    }
    trace(QStringLiteral("Sync Quota call Error : %1").arg(error.localizedDescription), false);
    if (connection == mGetAccessTokenConnection)
        mGetAccessTokenConnection = nullptr;
    if (connection)
        connection->deleteLater();
}

// --- The quota file ---

QVariantMap OVMainController::getQuotaDetails() const
{
    return quotaFile().read();
}

void OVMainController::updateQuotaDetails(const QVariantMap &quota)
{
    quotaFile().write(quota);
}

void OVMainController::updateQuotaDetailsForRsync(const QVariantMap &quota)
{
    const QuotaFile file = quotaFile();
    const QString storedUsed = file.usedText();
    if (!storedUsed.isNull() && storedUsed != QuotaFigures::lfText(0)) {
        file.write({{QuotaFile::kTotal, quota.value(QuotaFile::kTotal)}, {QuotaFile::kUsed, storedUsed}});
        return;
    }
    file.write(quota);
}

// --- After a backup or a delete ---

void OVMainController::updateQuotaAfterBackupUsingLDB()
{
    // May run on the listing database's worker thread: the database is read
    // here, the file and the display are touched on the main thread.
    QString rootPath;
    const QString details = applicationFile(ApplicationFile::LDBDetailsFilePath);
    if (QFileInfo::exists(details))
        rootPath = platform::PropertyList::readDictionary(details).value(QStringLiteral("Subaccount Path")).toString();
    const QString userName = User::sharedUser()->UserName();
    QString folder = applicationFile(ApplicationFile::LDBFolder);
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    OVDatabaseWrapper database;
    const double usedBytes = database.usedQuotaForUserMasterDBPathMainDBNameRootPathShouldEncryptError(
        userName, folder, userName, rootPath, false, nullptr);
    const double usedMB = usedBytes / QuotaFigures::kBytesPerMB;
    if (QThread::currentThread() == thread()) {
        storeAndShowLDBQuota(usedMB);
        return;
    }
    QMetaObject::invokeMethod(this, [this, usedMB] { storeAndShowLDBQuota(usedMB); }, Qt::QueuedConnection);
}

void OVMainController::storeAndShowLDBQuota(double usedMB)
{
    const QVariantMap quota{{QuotaFile::kTotal, getQuotaDetails().value(QuotaFile::kTotal)},
                            {QuotaFile::kUsed, usedMB}};
    updateQuotaDetails(quota);
    updateQuotaOfRsyncAcc(quota);
}

// --- Small helpers ---

bool OVMainController::isSubAccount() const
{
    QFile file(SessionValues::keyPath(QStringLiteral("AccountTypeFilePath"), User::sharedUser()->UserName()));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return QString::fromUtf8(file.readAll()) == QLatin1String("true");
}

void OVMainController::deleteFile(const QString &path)
{
    const QString standard = QDir::cleanPath(path);
    if (!standard.isEmpty() && QFileInfo::exists(standard))
        QFile::remove(standard);
}
