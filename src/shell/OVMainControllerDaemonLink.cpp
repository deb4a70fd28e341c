// The main controller's end of the daemon link: the port, connecting and
// reconnecting, writing frames and routing what is read.

#include "shell/OVMainController.h"

#include "backup/BackupViewController.h"
#include "daemonlink/DaemonMessage.h"
#include "daemonlink/DaemonOutbox.h"
#include "daemonlink/RepeatedTrace.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/core/TextFormat.h"
#include "foundation/config/User.h"
#include "localbackup/LocalBackupViewController.h"
#include "platform/FileTrust.h"
#include "platform/MainThread.h"
#include "platform/PropertyList.h"
#include "restore/RemoteViewController.h"
#include "settings/SettingsViewController.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

void trace(const QString &text)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(text, true);
}

QByteArray messageBody(const QVariantMap &message)
{
    return QJsonDocument(QJsonObject::fromVariantMap(message)).toJson(QJsonDocument::Compact);
}

constexpr double kDefaultCoreOperationTimeoutSeconds = 30;

} // namespace

void OVMainController::setUpDaemonLink()
{
    mReconnectTimer.setSingleShot(true);
    connect(&mReconnectTimer, &QTimer::timeout, this, &OVMainController::connectToDaemon);
    mHealthyLinkTimer.setSingleShot(true);
    connect(&mHealthyLinkTimer, &QTimer::timeout, this, &OVMainController::daemonLinkProvedHealthy);
    mOutbox = new DaemonOutbox(this);
    connect(mOutbox, &DaemonOutbox::coreOperationNotSent, this,
            [this](const QVariantMap &operation, DaemonOutbox::Loss why) {
                QString message;
                switch (why) {
                case DaemonOutbox::Loss::TimedOut:
                    message = QStringLiteral("The operation could not be started: the background service did not "
                                             "respond in time. Please try again.");
                    break;
                case DaemonOutbox::Loss::QueueFull:
                    message = QStringLiteral("The operation could not be started: too many requests were waiting "
                                             "for the background service. Please try again.");
                    break;
                case DaemonOutbox::Loss::Discarded:
                    message = QStringLiteral("The operation was not started: the account was signed out.");
                    break;
                }
                tellViewCoreOperationNotSent(operation, message);
            });
    mBadFrameTrace = new RepeatedTrace(
        QStringLiteral("Daemon sent %1 more messages that were empty or not JSON objects; ignored"), this);
}

int OVMainController::coreOperationTimeoutMs()
{
    bool isNumber = false;
    const double seconds = HCLocalizedString(QStringLiteral("DaemonCoreOperationTimeout")).toDouble(&isNumber);
    if (!isNumber || !(seconds > 0) || seconds > 24 * 3600)
        return int(kDefaultCoreOperationTimeoutSeconds * 1000);
    return int(seconds * 1000);
}

std::optional<quint16> OVMainController::daemonPort(QString *error, uint *owner)
{
    const QString path = TextFormat::standardizedPath(HCLocalizedString(QStringLiteral("TCPPortFile")));
    QString why;
    const std::optional<QByteArray> content = platform::FileTrust::readProtectedFile(path, &why);
    if (!content) {
        if (error)
            *error = QStringLiteral("port file %1 refused: %2").arg(path, why);
        return std::nullopt;
    }
    const QVariant port = platform::PropertyList::fromData(*content).toMap().value(QStringLiteral("port"));
    bool isNumber = false;
    const qlonglong value = port.toLongLong(&isNumber);
    if (!isNumber || value < 1 || value > 65535) {
        if (error)
            *error = QStringLiteral("port file %1 holds no port from 1 to 65535").arg(path);
        return std::nullopt;
    }
    // The file passed the trust check: only its owner or root can change it.
    if (owner)
        *owner = QFileInfo(path).ownerId();
    return quint16(value);
}

void OVMainController::createDaemonSocket()
{
    if (mSocket) {
        // The old connection says nothing more; what it had not handed to the
        // system waits for the new one.
        mSocket->disconnect();
        mSocket->close();
        mSocket->deleteLater();
        mOutbox->connectionEnded();
        mHealthyLinkTimer.stop();
        mConnected = false;
    }
    mSocket = new DaemonSocket(this);
    connect(mSocket, &DaemonSocket::didConnect, this, &OVMainController::didConnectToDaemon);
    connect(mSocket, &DaemonSocket::didReadFrame, this, &OVMainController::didReadDaemonFrame);
    connect(mSocket, &DaemonSocket::didWriteBytes, this, [this](qint64 bytes) {
        mOutbox->confirmWritten(bytes);
        writeWaitingFrames();
    });
    connect(mSocket, &DaemonSocket::didDisconnect, this, &OVMainController::didDisconnectFromDaemon);
}

void OVMainController::setReconnectBackoff(int firstMilliseconds, int maxMilliseconds)
{
    mFirstReconnectDelay = firstMilliseconds;
    mMaxReconnectDelay = maxMilliseconds;
    mNextReconnectDelay = firstMilliseconds;
}

void OVMainController::connectToDaemon()
{
    mReconnectTimer.stop();
    if (!mSocket)
        createDaemonSocket();
    QString error;
    uint owner = 0;
    const std::optional<quint16> port = daemonPort(&error, &owner);
    if (!port) {
        // Counts as a failed attempt: the next one waits for the back-off.
        trace(QStringLiteral("Unable to connect to daemon port %1 err %2").arg(0).arg(error));
        didDisconnectFromDaemon(error, DaemonSocket::Drop::FailedAttempt);
        return;
    }
    // Whoever listens on the port must be the user who wrote the port file:
    // another local user may have taken the port while the daemon was away.
    mSocket->setExpectedPeerOwner(uid_t(mDaemonUserOverride.value_or(owner)));
    if (!mSocket->connectToPort(*port, &error))
        trace(QStringLiteral("Unable to connect to daemon port %1 err %2").arg(*port).arg(error));
}

void OVMainController::didConnectToDaemon(quint16 port)
{
    trace(QStringLiteral("Socket connected with port %1").arg(port));
    mResetUICalledonce = false;
    mConnected = true;
    mDaemonRestarted = false;
    // A daemon that drops every connection at once must not be retried at
    // full speed: the back-off starts again only once the link has proved
    // itself (a good message, or a connection that stays up).
    mHealthyLinkTimer.start(mMaxReconnectDelay);
    // The greeting goes first; what waited for the link follows it.
    mOutbox->enqueueGreeting(messageBody(
        {{QStringLiteral("type"), QStringLiteral("PingMessage")},
         {QStringLiteral("data"), QVariantMap{{QStringLiteral("profileName"), mLoggedInprofileName},
                                              {QStringLiteral("orvaneUserName"), User::sharedUser()->UserName()}}}}));
    writeWaitingFrames();
}

void OVMainController::daemonLinkProvedHealthy()
{
    mHealthyLinkTimer.stop();
    mNextReconnectDelay = mFirstReconnectDelay;
}

void OVMainController::didReadDaemonFrame(const QByteArray &body)
{
    // Alerts that the message raises wait until it has been handled.
    mHandlingDaemonFrame = true;
    handleDaemonFrame(body);
    mHandlingDaemonFrame = false;
    if (!mDaemonAlerts.isEmpty())
        scheduleDaemonAlerts();
}

void OVMainController::handleDaemonFrame(const QByteArray &body)
{
    // The link reads the next frame whatever happens to this one; floods of
    // bad frames are counted rather than traced one by one.
    if (body.isEmpty()) {
        mBadFrameTrace->note(QStringLiteral("Daemon sent an empty message; ignored"));
        return;
    }
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (!document.isObject()) {
        mBadFrameTrace->note(QStringLiteral("Daemon sent a message that is not a JSON object (%1 bytes); ignored")
                                 .arg(body.size()));
        return;
    }
    if (mHealthyLinkTimer.isActive())
        daemonLinkProvedHealthy();
    const QVariantMap object = document.object().toVariantMap();
    if (object.value(QStringLiteral("type")).toString() == QLatin1String("operationProgress"))
        didReceiveIPCMessageOperationForProgress(object);
    else
        didReceiveIPCMessage(DaemonMessage(object));
}

void OVMainController::didDisconnectFromDaemon(const QString &error, DaemonSocket::Drop how)
{
    trace(QStringLiteral("Socket disconnected from daemon: %1").arg(error));
    mHealthyLinkTimer.stop();
    mOutbox->connectionEnded();
    const bool wasConnected = mConnected;
    mConnected = false;
    mDaemonRestarted = true;
    if (!mResetUICalledonce) {
        mResetUICalledonce = true;
        resetViewsOfRunningOperations();
    }
    if (how == DaemonSocket::Drop::Closed)
        return;
    // A connection that was up and simply went away is tried again at once;
    // failed attempts and a daemon sending bad frames back off.
    if (wasConnected && how == DaemonSocket::Drop::ConnectionLost) {
        scheduleReconnect(0);
        return;
    }
    const int delay = mNextReconnectDelay;
    mNextReconnectDelay = qMin(mNextReconnectDelay * 2, mMaxReconnectDelay);
    scheduleReconnect(delay);
}

void OVMainController::scheduleReconnect(int delay)
{
    mReconnectTimer.start(delay);
}

void OVMainController::resetViewsOfRunningOperations()
{
    mCurrentProcess.clear();
    const bool backupRunning = mBackupView && mBackupView->mBackupRunning();
    const bool restoreRunning = mRemoteView && mRemoteView->isRestoreRunning();
    const bool localBackupRunning = mLocalBackupView && mLocalBackupView->mBackupRunning();
    if (mSettingsView)
        mSettingsView->mpcNameText()->setEnabled(true);
    if (backupRunning)
        mBackupView->resetView();
    if (restoreRunning)
        mRemoteView->resetView();
    if (localBackupRunning)
        mLocalBackupView->resetView();
    if (!mBackupView)
        return;
    if (HCUtility::isDedupServer() && HCUtility::checkDedupStatusFromPlist())
        mBackupView->totalBackupSize()->setText(
            QStringLiteral("Total: %1 Files / %2             ").arg(0).arg(QStringLiteral("0.00 bytes")));
    mBackupView->updateTimerDetails(QVariant());
    mBackupView->fileNameDisplayForEnum()->setHidden(true);
}

void OVMainController::sendDataTag(const QVariantMap &message, long tag)
{
    Q_UNUSED(tag);
    const QByteArray body = messageBody(message);
    const QString type = message.value(QStringLiteral("type")).toString();
    const QVariantMap data = message.value(QStringLiteral("data")).toMap();
    // Header and body travel as one frame; calls from one thread keep their order.
    if (platform::MainThread::isCurrent()) {
        queueDaemonFrame(body, type, data);
        return;
    }
    QPointer<OVMainController> self(this);
    platform::MainThread::run([self, body, type, data] {
        if (self)
            self->queueDaemonFrame(body, type, data);
    });
}

void OVMainController::queueDaemonFrame(const QByteArray &body, const QString &type, const QVariantMap &data)
{
    // A core operation that cannot reach the daemon in time is reported to
    // its view instead of being waited for for ever.
    if (type == QLatin1String("clientCoreOperation"))
        mOutbox->enqueueCoreOperation(body, data, coreOperationTimeoutMs());
    else
        mOutbox->enqueue(body, type);
    writeWaitingFrames();
}

void OVMainController::writeWaitingFrames()
{
    if (!mSocket || !mSocket->isConnected())
        return;
    for (const QByteArray &body : mOutbox->takeWaiting())
        mSocket->writeFrame(body);
}

int OVMainController::daemonMessagesWaiting() const
{
    return mOutbox->waitingCount();
}
