/*
 * Questions, settings channels, op codes and delays are recorded before they are acted on, so a
 * test can read them in the order they came. Both question methods draw from the same clicks,
 * while alerts and delayed steps wait for the event loop: a test has to let it run before it sees
 * their effect.
 */
#include "FakeSession.h"

#include <QTimer>

FakeSession::FakeSession(QObject *parent)
    : QObject(parent)
{
}

qint64 FakeSession::askUser(const QString &message, const QStringList &buttons)
{
    // The null title keeps titles in step with the questions, whichever method asked them.
    titles.append(QString());
    return clicks.answer(message, buttons);
}

qint64 FakeSession::askUserWithTitle(const QString &message, const QString &title, const QStringList &buttons)
{
    titles.append(title);
    return clicks.answer(message, buttons);
}

void FakeSession::showAlertAfterDaemonMessage(const QString &message, const QStringList &buttons,
                                              std::function<void()> afterAnswer)
{
    // As in the application, the alert comes after the message's handling.
    QTimer::singleShot(0, this, [this, message, buttons, afterAnswer = std::move(afterAnswer)] {
        askUser(message, buttons);
        if (afterAnswer)
            afterAnswer();
    });
}

void FakeSession::afterDelay(int milliseconds, std::function<void()> step)
{
    requestedDelays.append(milliseconds);
    // With a scale of 0.5, 300 ms become 150. The timer is bound to this object, so a step still
    // pending at its destruction doesn't run.
    QTimer::singleShot(int(milliseconds * delayScale), this, std::move(step));
}

void FakeSession::notifyDaemonWithOpCodeForbackupset(const QString &opCode,
                                                     const std::optional<QVariantList> &backupset)
{
    notifiedOpCodes.append({opCode, backupset.value_or(QVariantList())});
}

void FakeSession::updateDetailsServer(const QString &channel)
{
    updatedChannels.append(channel);
    emit detailsServerUpdated(channel);
}

void FakeSession::markChannelsOnDaemonLink()
{
    // Each call adds a connection; after a second one, a channel would reach the daemon twice.
    connect(this, &FakeSession::detailsServerUpdated, this, [this](const QString &channel) {
        mDaemon.sendDataTag({{QStringLiteral("type"), QStringLiteral("RemoteManage")},
                             {QStringLiteral("data"), QVariantMap{{QStringLiteral("ChannelType"), channel}}}},
                            0);
    });
}
