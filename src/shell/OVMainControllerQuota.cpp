// Where the quota comes from for each kind of account, the session's quota
// wired to the tab list, and the replies of the connection the main
// controller opens itself.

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
#include "session/Quota.h"
#include "session/QuotaFile.h"
#include "session/SessionValues.h"
#include "storage/operations/ZarnQuotaCalculation.h"
#include "storage/operations/ZarnQuotaController.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>

namespace {

constexpr int kConnectionTimeoutMs = 20 * 1000;

void trace(const QString &text, bool flush = true)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(text, flush);
}


} // namespace

// --- Storage-service accounts ---

void OVMainController::calQuota(const QString &commandType)
{
    // The tab controller is the delegate of both kinds of request below, so without it no
    // calculation starts and not even the step signal goes out.
    OVTabViewController *tabs = mTabViewControllerPtr;
    if (!tabs)
        return;
    emit stepTaken(QStringLiteral("calQuota:") + commandType);
    // Zeroing the figure and showing the spinner come before the request starts, so a result that
    // arrives early is not wiped by the reset.
    tabs->setMZarnUsedQuota(0);
    tabs->showQuotaSpinner(true);
    // Each request lives until its callback on the tab controller releases it.
    if (HCUtility::isPrivateCloud()) {
        // On a private cloud only the used figure has been zeroed: the return below skips the
        // reset of the total, and commandType goes no further than the step signal.
        auto *request = new ZarnQuotaCalculation(tabs);
        request->setDelegate(tabs);
        request->calculateQuota();
        return;
    }
    tabs->setMZarnTotalQuota(0);
    // The request is fully set up before runCalQuota starts it, and each new request begins with a
    // retry count of zero.
    auto *request = new ZarnQuotaController(tabs);
    request->setQuotaRetryCount(0);
    request->setExecutorPath(HCLocalizedString(QStringLiteral("ExecuterPathZarn")));
    request->setProxyObjectWithSettingsFile(ProxyController::settingsFilePath());
    request->setCommandType(commandType);
    request->setDelegate(tabs);
    request->runCalQuota();
}

// --- The session's quota, shown in the tab list ---

void OVMainController::setUpQuota()
{
    mQuota = new Quota(mSessionState, this);
    // The tab controller is looked up each time a signal fires and not once here, so it may be
    // set, replaced or destroyed after this call. Each slot therefore tests the pointer before
    // using it.
    auto tabs = [this] { return mTabViewControllerPtr.data(); };
    connect(mQuota, &Quota::alignQuotaLabelRight, this, [tabs] {
        if (OVTabViewController *t = tabs())
            t->alignQuotaLabelRight();
    });
    connect(mQuota, &Quota::showQuotaSpinner, this, [tabs](bool shown) {
        if (OVTabViewController *t = tabs())
            t->showQuotaSpinner(shown);
    });
    connect(mQuota, &Quota::setMIsLDBDownloadingFromServer, this, [tabs](bool downloading) {
        if (OVTabViewController *t = tabs())
            t->setMIsLDBDownloadingFromServer(downloading);
    });
    connect(mQuota, &Quota::setQuotaText, this, [tabs](const QString &text, const QString &toolTip) {
        if (OVTabViewController *t = tabs())
            t->setQuotaText(text, toolTip);
    });
    connect(mQuota, &Quota::setQuotaPercentage, this, [tabs](long percentage) {
        if (OVTabViewController *t = tabs())
            t->setQuotaPercentage(percentage);
    });
    // This signal goes to the daemon instead of the tab list, so it is passed on even while there
    // is no tab controller.
    connect(mQuota, &Quota::recalculationRequested, this,
            [this] { notifyDaemonWithOpCodeForbackupset(QStringLiteral("quta")); });
}

// The calls from here to updateQuotaAfterBackupUsingLDB go straight to mQuota with no null test,
// so setUpQuota must have run before any of them is used.
void OVMainController::setQuotaIntervals(int reloadMs, int retryMs) { mQuota->setQuotaIntervals(reloadMs, retryMs); }
void OVMainController::startRsyncQuotaReload() { mQuota->startRsyncQuotaReload(); }
void OVMainController::stopRsyncQuotaReload() { mQuota->stopRsyncQuotaReload(); }
bool OVMainController::isRsyncQuotaReloadRunning() const { return mQuota->isRsyncQuotaReloadRunning(); }
bool OVMainController::isRsyncQuotaRetryPending() const { return mQuota->isRsyncQuotaRetryPending(); }
ScriptURLConnection *OVMainController::mRsyncQuotaCaller() const { return mQuota->mRsyncQuotaCaller(); }
void OVMainController::loadQuotaDetails() { mQuota->loadQuotaDetails(); }
void OVMainController::reloadQuotaDetails() { mQuota->reloadQuotaDetails(); }
void OVMainController::updateQuotaOfRsyncAcc(const QVariantMap &quota) { mQuota->updateQuotaOfRsyncAcc(quota); }
void OVMainController::recalculateQuota() { mQuota->recalculateQuota(); }
void OVMainController::callRsyncQuotaCalcultaion() { mQuota->callRsyncQuotaCalcultaion(); }
QVariantMap OVMainController::getQuotaDetails() const { return mQuota->getQuotaDetails(); }
void OVMainController::updateQuotaDetails(const QVariantMap &quota) { mQuota->updateQuotaDetails(quota); }
void OVMainController::updateQuotaDetailsForRsync(const QVariantMap &quota) { mQuota->updateQuotaDetailsForRsync(quota); }
void OVMainController::updateQuotaAfterBackupUsingLDB() { mQuota->updateQuotaAfterBackupUsingLDB(); }

// The controller passes itself as delegate and parent, so the reply or the failure of this
// connection ends in one of the two callbacks below, which also release it.
ScriptURLConnection *OVMainController::setupConnectionForURLAndRetryURLWithHTTPBodyWithOutPutFormat(
    const QUrl &url, const QUrl &retryUrl, const QByteArray &body, const QString &outputFormat)
{
    return startFormConnection(url, retryUrl, body, outputFormat, this, this);
}

ScriptURLConnection *OVMainController::startFormConnection(const QUrl &url, const QUrl &retryUrl, const QByteArray &body,
                                                           const QString &outputFormat,
                                                           ScriptURLConnectionDelegate *delegate, QObject *parent)
{
    // The leading :: selects the free function. Without it the name would resolve to this member,
    // which takes the same arguments, and the call would recurse without end.
    return ::startFormConnection(url, retryUrl, body, outputFormat, delegate, parent);
}

// Handles the reply of any connection that has this controller as its delegate. The quota label is
// realigned for each reply, and only the pending token connection has its data read.
void OVMainController::ConnectionDidReceivedDataConnection(const QByteArray &data, ScriptURLConnection *connection)
{
    if (OVTabViewController *tabs = mTabViewControllerPtr)
        tabs->alignQuotaLabelRight();
    // The null test matters: with no token request pending the member is null too, and a null
    // connection would otherwise match it and have its data taken for a token reply.
    if (connection && connection == mGetAccessTokenConnection) {
        // Cleared before the reply is handled, because the connection is released below and code
        // reached from the handler must not find it still pending.
        mGetAccessTokenConnection = nullptr;
        upgradeTokenReplyReceived(data);
    }
    // The connection may still be on the call stack that led here, so it is deleted from the event
    // loop and not at once.
    if (connection)
        connection->deleteLater();
}

void OVMainController::connectionFailedWithErrorConnection(const ConnectionError &error,
                                                           ScriptURLConnection *connection)
{
    if (OVTabViewController *tabs = mTabViewControllerPtr)
        tabs->showQuotaSpinner(false);
    // A failed token request is logged with this same text, since the callback does not tell the
    // kinds of connection apart before this point.
    trace(QStringLiteral("Sync Quota call Error : %1").arg(error.localizedDescription), false);
    // No null test is needed here: if both pointers are null, the assignment changes nothing.
    if (connection == mGetAccessTokenConnection)
        mGetAccessTokenConnection = nullptr;
    if (connection)
        connection->deleteLater();
}

// --- Small helpers ---

bool OVMainController::isSubAccount() const
{
    // The whole file must read exactly "true". A trailing newline or another letter case gives
    // false, as does a file that cannot be opened.
    QFile file(SessionValues::keyPath(QStringLiteral("AccountTypeFilePath"), User::sharedUser()->UserName()));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return QString::fromUtf8(file.readAll()) == QLatin1String("true");
}

// Cleans the path first, so "/a/b/../c.txt" is removed as "/a/c.txt". An empty or missing path is
// passed over, and a removal that fails is not reported to the caller.
void OVMainController::deleteFile(const QString &path)
{
    const QString standard = QDir::cleanPath(path);
    if (!standard.isEmpty() && QFileInfo::exists(standard))
        QFile::remove(standard);
}
