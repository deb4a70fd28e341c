#pragma once

#include <QObject>
#include <QVariantList>

class MessageSendingModule;

// The object a listening message module exports on the bus (its scriptable
// slot only). It lives on the module's listening thread, so what arrives is
// handed over there; it also hears that the bus dropped the connection.
class MessageSendingListener : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.orvane.MessageSending")
public:
    explicit MessageSendingListener(MessageSendingModule *module);

public slots:
    Q_SCRIPTABLE void didReceiveDataFromOtherProcess(const QVariantList &message);
    void connectionLost();

private:
    MessageSendingModule *mModule;
};
