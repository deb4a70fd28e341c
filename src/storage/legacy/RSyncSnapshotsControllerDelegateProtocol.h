#pragma once

#include <QString>

class RSyncSnapshotsController;

// The owner of the snapshot switch. A start ends in exactly one of the
// enabled, disabled or failure calls.
class RSyncSnapshotsControllerDelegateProtocol {
public:
    virtual ~RSyncSnapshotsControllerDelegateProtocol() = default;
    virtual void RSyncSnapShotsOperationDidStart(RSyncSnapshotsController *controller) { Q_UNUSED(controller); }
    virtual void RSyncSnapshotsEnabledSuccessfully(RSyncSnapshotsController *controller) { Q_UNUSED(controller); }
    virtual void RSyncSnapshotsDisabledSuccessfully(RSyncSnapshotsController *controller) { Q_UNUSED(controller); }
    virtual void RSyncSnapShotsOperationDidFailWithError(const QString &error, RSyncSnapshotsController *controller)
    {
        Q_UNUSED(error);
        Q_UNUSED(controller);
    }
};
