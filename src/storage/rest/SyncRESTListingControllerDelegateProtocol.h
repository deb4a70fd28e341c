#pragma once

#include <QString>

class SyncRESTListingController;

// What the selective-sync tree hears of one folder listing: after
// fileListingDidStart, exactly one ending.
class SyncRESTListingControllerDelegateProtocol {
public:
    virtual ~SyncRESTListingControllerDelegateProtocol() = default;
    virtual void fileListingDidStart(SyncRESTListingController *controller) = 0;
    virtual void fileListingDidFinishSuccessfully(SyncRESTListingController *controller) = 0;
    virtual void fileListingDidFailWithError(const QString &error, SyncRESTListingController *controller) = 0;
    virtual void fileListingDidCancel(SyncRESTListingController *controller) { Q_UNUSED(controller); }
};
