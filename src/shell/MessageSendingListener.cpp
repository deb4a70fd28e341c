/*
 * Turns each item that arrives over the bus into a plain value before the module gets the message,
 * and passes the loss of the connection on to the module.
 */
#include "shell/MessageSendingListener.h"

#include "platform/BusValue.h"
#include "shell/MessageSendingModule.h"

MessageSendingListener::MessageSendingListener(MessageSendingModule *module)
    : mModule(module)
{
}

void MessageSendingListener::didReceiveDataFromOtherProcess(const QVariantList &message)
{
    QVariantList plain;
    plain.reserve(message.size());
    for (const QVariant &item : message)
        plain.append(platform::plainBusValue(item));
    mModule->didReceiveDataFromOtherProcess(plain);
}

void MessageSendingListener::connectionLost()
{
    mModule->connectionLost();
}
