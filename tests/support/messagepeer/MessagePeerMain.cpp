// The other end of a message channel, as a second process of the same user:
// a message module set up as `orvane-message-peer <own name> <peer name>`,
// driven by one JSON object a line on standard input:
//   {"send": value, "type": n, "thread": bool}  sends value with type n
//   {"receiving": bool}                         sets or clears the flag
//   {"terminate": true}                         asks applicationShouldTerminate
//   {"hold": bool}                              holds (or lets go) each arriving
//                                               message before it is taken, so
//                                               that its sender waits
//   {"quit": true}                              ends the program
// It answers with one JSON object a line on standard output:
//   {"event": "ready"}                          set up, commands are read
//   {"event": "hold", "holding": bool}          the hold command was taken
//   {"event": "holding"}                        a message arrived and is held
//   {"event": "received", "message": [...], "onListeningThread": bool}
//   {"event": "notDelivered", "message": [...]} a message sent was lost
//   {"event": "terminate", "answer": "cancel" | "now"}
// Messages are JSON values, so numbers arrive as numbers and maps as objects.

#include "shell/MessageSendingDelegate.h"
#include "shell/MessageSendingModule.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSocketNotifier>
#include <QThread>
#include <QWaitCondition>

#include <cstdio>
#include <unistd.h>

namespace {

QMutex outputLock;

void say(const QJsonObject &line)
{
    QMutexLocker lock(&outputLock);
    const QByteArray text = QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
    std::fflush(stdout);
}

class PrintingDelegate : public MessageSendingDelegate {
public:
    void didReceiveIPCMessage(const QVariantList &message) override
    {
        {
            QMutexLocker lock(&mHoldLock);
            if (mHolding)
                say({{"event", "holding"}});
            while (mHolding)
                mLetGo.wait(&mHoldLock);
        }
        say({{"event", "received"},
             {"message", QJsonArray::fromVariantList(message)},
             {"onListeningThread", QThread::currentThread() != qApp->thread()}});
    }

    void didNotDeliverIPCMessage(const QVariantList &message) override
    {
        say({{"event", "notDelivered"}, {"message", QJsonArray::fromVariantList(message)}});
    }

    void hold(bool holding)
    {
        QMutexLocker lock(&mHoldLock);
        mHolding = holding;
        mLetGo.wakeAll();
    }

private:
    QMutex mHoldLock;
    QWaitCondition mLetGo;
    bool mHolding = false;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 3)
        return 2;
    PrintingDelegate delegate;
    MessageSendingModule module;
    module.setDelegate(&delegate);
    module.setupConnection(arguments.at(1), arguments.at(2));

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[4096];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            app.quit();
            return;
        }
        pending.append(buffer, count);
        int end = 0;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QJsonObject command = QJsonDocument::fromJson(pending.left(end)).object();
            pending.remove(0, end + 1);
            if (command.contains("send")) {
                module.sendIPCMessage(command.value("send").toVariant(), command.value("type").toInt(),
                                      command.value("thread").toBool());
            } else if (command.contains("receiving")) {
                if (command.value("receiving").toBool())
                    module.setCurrentlyReceivingData();
                else
                    module.resetCurrentlyReceivingData();
            } else if (command.contains("terminate")) {
                const bool cancel = module.applicationShouldTerminate()
                                    == MessageSendingModule::TerminateReply::TerminateCancel;
                say({{"event", "terminate"}, {"answer", cancel ? "cancel" : "now"}});
            } else if (command.contains("hold")) {
                delegate.hold(command.value("hold").toBool());
                say({{"event", "hold"}, {"holding", command.value("hold").toBool()}});
            } else if (command.contains("quit")) {
                app.quit();
            }
        }
    });
    say({{"event", "ready"}});
    const int code = app.exec();
    // The module's listening thread must not stay held while it ends.
    delegate.hold(false);
    return code;
}
