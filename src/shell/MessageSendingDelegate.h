#pragma once

#include <QVariantList>

// What a message module hands over: the message array (the message, its type
// as decimal text, the sender's name, the receiver's name).
class MessageSendingDelegate {
public:
    virtual ~MessageSendingDelegate() = default;

    // A message as it arrived. Called on the module's listening thread, never
    // on the main thread.
    virtual void didReceiveIPCMessage(const QVariantList &message) = 0;

    // A message this module sent that the peer did not take, as the array
    // that was to go (the message as given when the bus cannot carry it):
    // the bus refused it, the peer was not there or did not answer in time,
    // or the module ended first. Called on the thread that gave it up.
    virtual void didNotDeliverIPCMessage(const QVariantList &message) { Q_UNUSED(message); }
};
