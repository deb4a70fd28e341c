#pragma once

#include <QObject>
#include <QVariantList>

class MessageSendingModule;

// The object a listening message module exports on the bus. It lives on the
// module's listening thread, so what arrives is handed over there.
class MessageSendingListener : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.orvane.MessageSending")
public:
    explicit MessageSendingListener(MessageSendingModule *module);

public slots:
    void didReceiveDataFromOtherProcess(const QVariantList &message);

private:
    MessageSendingModule *mModule;
};
