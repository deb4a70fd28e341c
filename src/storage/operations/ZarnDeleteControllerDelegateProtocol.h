#pragma once

#include <QString>

class ZarnDeleteController;

// What a view hears of one delete: deleteDidStart for each utility run,
// per-item reports, then exactly one ending per startDelete.
class ZarnDeleteControllerDelegateProtocol {
public:
    virtual ~ZarnDeleteControllerDelegateProtocol() = default;
    virtual void deleteDidStart(ZarnDeleteController *controller) = 0;
    // An item was deleted, or was already missing.
    virtual void deleteDidReceiveData(const QString &itemPath) = 0;
    // The item could not be deleted (or could not be handed to the utility).
    virtual void deleteDidReceiveErrors(const QString &itemPath) = 0;
    virtual void deleteDidFinishSuccessfully(ZarnDeleteController *controller) = 0;
    virtual void deleteDidFailWithError(const QString &message, ZarnDeleteController *controller) = 0;
    virtual void deleteDidCancel(ZarnDeleteController *controller) = 0;
    virtual void deleteDidRetry() {}
    virtual void pause(bool paused) { Q_UNUSED(paused); }
};
