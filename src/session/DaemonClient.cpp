#include "session/DaemonClient.h"

#include "daemonlink/CoreOperation.h"
#include "daemonlink/DaemonOutbox.h"
#include "daemonlink/RepeatedTrace.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "foundation/core/TextFormat.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "platform/FileTrust.h"
#include "platform/MainThread.h"
#include "platform/PropertyList.h"
#include "session/SessionState.h"

#include <QEventLoop>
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

QString lossText(DaemonOutbox::Loss why)
{
    switch (why) {
    case DaemonOutbox::Loss::TimedOut:
        return QStringLiteral("The operation could not be started: the background service did not "
                              "respond in time. Please try again.");
    case DaemonOutbox::Loss::QueueFull:
        return QStringLiteral("The operation could not be started: too many requests were waiting "
                              "for the background service. Please try again.");
    case DaemonOutbox::Loss::Discarded:
        return QStringLiteral("The operation was not started: the account was signed out.");
    }
    return QString();
}

} // namespace

DaemonClient::DaemonClient(SessionState &session, QObject *parent)
    : QObject(parent)
    , mSession(session)
{
    mReconnectTimer.setSingleShot(true);
    connect(&mReconnectTimer, &QTimer::timeout, this, &DaemonClient::connectToDaemon);
    mHealthyLinkTimer.setSingleShot(true);
    connect(&mHealthyLinkTimer, &QTimer::timeout, this, &DaemonClient::daemonLinkProvedHealthy);
    mOutbox = new DaemonOutbox(this);
    connect(mOutbox, &DaemonOutbox::coreOperationNotSent, this,
            [this](const QVariantMap &operation, DaemonOutbox::Loss why) {
                tellCoreOperationNotSent(operation, lossText(why));
            });
    mBadFrameTrace = new RepeatedTrace(
        QStringLiteral("Daemon sent %1 more messages that were empty or not JSON objects; ignored"), this);
}

int DaemonClient::coreOperationTimeoutMs()
{
    bool isNumber = false;
    const double seconds = HCLocalizedString(QStringLiteral("DaemonCoreOperationTimeout")).toDouble(&isNumber);
    if (!isNumber || !(seconds > 0) || seconds > 24 * 3600)
        return int(kDefaultCoreOperationTimeoutSeconds * 1000);
    return int(seconds * 1000);
}

std::optional<quint16> DaemonClient::daemonPort(QString *error, uint *owner)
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

void DaemonClient::createDaemonSocket()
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
    connect(mSocket, &DaemonSocket::didConnect, this, &DaemonClient::didConnectToDaemon);
    connect(mSocket, &DaemonSocket::didReadFrame, this, &DaemonClient::handleDaemonFrame);
    connect(mSocket, &DaemonSocket::didWriteBytes, this, [this](qint64 bytes) {
        mOutbox->confirmWritten(bytes);
        writeWaitingFrames();
    });
    connect(mSocket, &DaemonSocket::didDisconnect, this, &DaemonClient::didDisconnectFromDaemon);
}

void DaemonClient::setReconnectBackoff(int firstMilliseconds, int maxMilliseconds)
{
    mFirstReconnectDelay = firstMilliseconds;
    mMaxReconnectDelay = maxMilliseconds;
    mNextReconnectDelay = firstMilliseconds;
}

void DaemonClient::connectToDaemon()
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

void DaemonClient::didConnectToDaemon(quint16 port)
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
         {QStringLiteral("data"), QVariantMap{{QStringLiteral("profileName"), mSession.loggedInProfileName},
                                              {QStringLiteral("orvaneUserName"), User::sharedUser()->UserName()}}}}));
    writeWaitingFrames();
    emit didConnect(port);
}

void DaemonClient::daemonLinkProvedHealthy()
{
    mHealthyLinkTimer.stop();
    mNextReconnectDelay = mFirstReconnectDelay;
}

void DaemonClient::handleDaemonFrame(const QByteArray &body)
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
        emit progress(object);
    else
        emit message(DaemonMessage(object));
}

void DaemonClient::didDisconnectFromDaemon(const QString &error, DaemonSocket::Drop how)
{
    trace(QStringLiteral("Socket disconnected from daemon: %1").arg(error));
    mHealthyLinkTimer.stop();
    mOutbox->connectionEnded();
    const bool wasConnected = mConnected;
    mConnected = false;
    mDaemonRestarted = true;
    if (!mResetUICalledonce) {
        mResetUICalledonce = true;
        mSession.currentProcess.clear();
        emit disconnected();
    }
    if (how == DaemonSocket::Drop::Closed)
        return;
    // A connection that was up and simply went away is tried again at once;
    // failed attempts and a daemon sending bad frames back off.
    if (wasConnected && how == DaemonSocket::Drop::ConnectionLost) {
        mReconnectTimer.start(0);
        return;
    }
    const int delay = mNextReconnectDelay;
    mNextReconnectDelay = qMin(mNextReconnectDelay * 2, mMaxReconnectDelay);
    mReconnectTimer.start(delay);
}

void DaemonClient::sendDataTag(const QVariantMap &message, long tag)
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
    QPointer<DaemonClient> self(this);
    platform::MainThread::run([self, body, type, data] {
        if (self)
            self->queueDaemonFrame(body, type, data);
    });
}

void DaemonClient::queueDaemonFrame(const QByteArray &body, const QString &type, const QVariantMap &data)
{
    // A core operation that cannot reach the daemon in time is reported to
    // its view instead of being waited for for ever.
    if (type == CoreOperation::messageType())
        mOutbox->enqueueCoreOperation(body, data, coreOperationTimeoutMs());
    else
        mOutbox->enqueue(body, type);
    // Someone waits for this one: a daemon that came back during the pause
    // of the back-off is tried now, not when the pause ends.
    if (mReconnectTimer.isActive())
        connectToDaemon();
    writeWaitingFrames();
}

void DaemonClient::writeWaitingFrames()
{
    if (!mSocket || !mSocket->isConnected())
        return;
    for (const QByteArray &body : mOutbox->takeWaiting())
        mSocket->writeFrame(body);
}

int DaemonClient::daemonMessagesWaiting() const
{
    return mOutbox->waitingCount();
}

void DaemonClient::beginSignOut()
{
    if (!mSignOutMark)
        mSignOutMark = mOutbox->nextMark();
}

int DaemonClient::discardWaiting()
{
    const quint64 before = mSignOutMark.value_or(mOutbox->nextMark());
    endSignOut();
    return mOutbox->discardWaiting(before);
}

bool DaemonClient::flushDaemonMessages(int timeoutMs)
{
    if (mOutbox->count() == 0)
        return true;
    if (!mSocket || !mSocket->isConnected())
        return false;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(mSocket, &DaemonSocket::didWriteBytes, &loop, [this, &loop] {
        if (mOutbox->count() == 0)
            loop.quit();
    });
    connect(mSocket, &DaemonSocket::didDisconnect, &loop, &QEventLoop::quit);
    limit.start(timeoutMs);
    loop.exec();
    return mOutbox->count() == 0;
}

bool DaemonClient::sendDataToDaemonForCoreOperationWithDetails(const QVariantMap &details)
{
    if (mSession.flags.isThinClient) {
        createDaemonSocket();
        connectToDaemon();
    }
    User *user = User::sharedUser();
    const QString loginDetails =
        OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::LoginDetailsFilePath);
    if (!loginDetails.isEmpty() && QFileInfo::exists(loginDetails)) {
        // Queued until the link is up; not delivered in time, it is
        // reported to its view instead.
        sendDataTag(CoreOperation::envelope(details, HCUtility::currentConsoleUserName(), user->UserName()),
                    kCoreOperationTag);
        return true;
    }
    trace(QStringLiteral("Sending message to daemon failed For User :%1 failed as log in plist is missing")
              .arg(user->UserName()));
    // The view that asked is waiting for progress that will never come.
    tellCoreOperationNotSent(details, QStringLiteral("The operation could not be started: the sign-in "
                                                     "details of this account are missing. Please sign "
                                                     "in again."));
    return false;
}

void DaemonClient::tellCoreOperationNotSent(const QVariantMap &operation, const QString &message)
{
    const auto field = [&operation](const char *key) {
        return DaemonMessage::integerField(operation, QLatin1String(key));
    };
    trace(QStringLiteral("Core operation not sent, type %1 kind %2: %3")
              .arg(field("operationType").value_or(-1))
              .arg(field("operationDetailedType").value_or(-1))
              .arg(message));
    emit coreOperationNotSent(operation, message);
}

void DaemonClient::removeJob(const QString &name)
{
    mSession.currentProcess.removeAll(name);
    trace(QStringLiteral("Removing Job From Client After completion %1, Current core operation at cleint end %2")
              .arg(name, mSession.currentProcess.join(QStringLiteral(", "))));
}

QStringList DaemonClient::currentProcess() const
{
    return mSession.currentProcess;
}

void DaemonClient::setCurrentProcess(const QStringList &list)
{
    mSession.currentProcess = list;
}

void DaemonClient::stopAllChannels(const QString &userName)
{
    sendDataTag({{QStringLiteral("type"), QStringLiteral("StopAllChannel")},
                 {QStringLiteral("data"), QVariantMap{{QStringLiteral("Profile"), HCUtility::currentConsoleUserName()},
                                                      {QStringLiteral("UserName"), userName}}}},
                0);
}

void DaemonClient::sendLogReportDetailsToDaemonWithDetails(const QVariantMap &details)
{
    if (!User::sharedUser()->mIsSubAccount() && !mSession.flags.isSuperAccount)
        return;
    QVariantMap data = details;
    data.insert(QStringLiteral("profileName"), mSession.loggedInProfileName);
    data.insert(QStringLiteral("userName"), User::sharedUser()->UserName());
    sendDataTag({{QStringLiteral("type"), QStringLiteral("LogReports")}, {QStringLiteral("data"), data}}, kLoginTag);
}
