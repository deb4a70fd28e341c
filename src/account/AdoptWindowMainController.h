#pragma once

#include <QString>
#include <QVariantMap>

// What the adopt window asks of the controller that creates and adopts
// devices (the restore view): the window knows nothing else of it.
class AdoptWindowMainController {
public:
    virtual ~AdoptWindowMainController() = default;

    // Both start the operation and return; its outcome comes back through
    // the window's result operations. false when one already runs.
    virtual bool createBucketWithNickname(const QString &nickname) = 0;
    virtual bool linkBucketForUser(const QVariantMap &chosen, bool isLoginTime) = 0;
    virtual void setIsPropogationSkip(bool skip) = 0;
    // Ends an attempt that failed for good (signs the account out unless the
    // key entry takes over).
    virtual void postActionOnAdoptOrLinkCreateFailure(const QString &text) = 0;
    // A create or adopt runs: the window's buttons do nothing meanwhile.
    virtual bool isDeviceOperationRunning() const = 0;
};
