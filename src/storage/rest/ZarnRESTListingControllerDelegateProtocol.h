#pragma once

#include <QString>

class ZarnRESTListingController;

// What the restore view hears of one REST folder listing: after
// fileListingDidStart, exactly one ending.
class ZarnRESTListingControllerDelegateProtocol {
public:
    virtual ~ZarnRESTListingControllerDelegateProtocol() = default;
    virtual void fileListingDidStart(ZarnRESTListingController *controller) = 0;
    virtual void fileListingDidFinishSuccessfully(ZarnRESTListingController *controller) = 0;
    virtual void fileListingDidFailWithError(const QString &error, ZarnRESTListingController *controller) = 0;
    // The listing was cancelled with cancelListing.
    virtual void fileListingDidCancel(ZarnRESTListingController *controller) { Q_UNUSED(controller); }
};
