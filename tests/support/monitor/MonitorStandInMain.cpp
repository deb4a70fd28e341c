// The monitor application as the client meets it when the user asks for the
// logs: started by the client, it takes the request file the client left in
// the shared folder ORVANE_MONITOR_STANDIN_DIR ("viewLogs"), removes it, and
// asks the client on the session bus to show its logs ("ViewLogsInOrvane",
// with "appIsLaunchedAlready"). Every start appends a line to
// monitor-calls.jsonl: {"args": [...], "request": the file's text or null}.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantMap>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString folder = qEnvironmentVariable("ORVANE_MONITOR_STANDIN_DIR");
    if (folder.isEmpty())
        return 97;
    QFile request(folder + QStringLiteral("/viewLogs"));
    const bool asked = request.open(QIODevice::ReadOnly);
    const QByteArray text = asked ? request.readAll() : QByteArray();
    if (asked) {
        request.close();
        request.remove();
    }
    QJsonObject call{{"args", QJsonArray::fromStringList(app.arguments().mid(1))},
                     {"request", asked ? QJsonValue(QString::fromUtf8(text)) : QJsonValue()}};
    QFile calls(folder + QStringLiteral("/monitor-calls.jsonl"));
    if (calls.open(QIODevice::Append))
        calls.write(QJsonDocument(call).toJson(QJsonDocument::Compact) + '\n');
    if (!asked)
        return 0;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return 98;
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/com/orvane/DistributedNotification"),
                                                     QStringLiteral("com.orvane.DistributedNotification"),
                                                     QStringLiteral("notification"));
    signal << QStringLiteral("ViewLogsInOrvane") << QString()
           << QVariantMap{{QStringLiteral("appIsLaunchedAlready"), true}};
    if (!bus.send(signal))
        return 98;
    // A round trip to the bus before leaving: the signal has gone by then.
    bus.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
    return 0;
}
