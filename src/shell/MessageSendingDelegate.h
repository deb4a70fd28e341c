#pragma once

#include <QVariantList>

// What a message module hands over: the message array as it arrived (the
// message, its type as decimal text, the sender's name, the receiver's name).
// Called on the module's listening thread, never on the main thread.
class MessageSendingDelegate {
public:
    virtual ~MessageSendingDelegate() = default;
    virtual void didReceiveIPCMessage(const QVariantList &message) = 0;
};
