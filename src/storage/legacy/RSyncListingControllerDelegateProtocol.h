#pragma once

#include "storage/legacy/W2AccountProvider.h"

#include <QString>

class RSyncListingController;

// The owner of a legacy folder listing. A start ends in exactly one of
// fileListingDidFinishSuccessfully or fileListingDidFailWithError.
class RSyncListingControllerDelegateProtocol : public W2AccountProvider {
public:
    virtual void fileListingDidStart(RSyncListingController *controller) { Q_UNUSED(controller); }
    virtual void fileListingDidFinishSuccessfully(RSyncListingController *controller) { Q_UNUSED(controller); }
    virtual void fileListingDidFailWithError(const QString &error, RSyncListingController *controller)
    {
        Q_UNUSED(error);
        Q_UNUSED(controller);
    }
    // Never sent.
    virtual void fileListingDidRetry() {}
    virtual void fileListingDidCancel(RSyncListingController *controller) { Q_UNUSED(controller); }
};
