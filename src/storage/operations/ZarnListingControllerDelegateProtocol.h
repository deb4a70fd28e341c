#pragma once

#include <QString>

class ZarnListingController;

// What a browsing view hears of one folder listing. After
// fileListingDidStart exactly one of the three endings follows.
class ZarnListingControllerDelegateProtocol {
public:
    virtual ~ZarnListingControllerDelegateProtocol() = default;

    virtual void fileListingDidStart(ZarnListingController *controller) = 0;
    virtual void fileListingDidFinishSuccessfully(ZarnListingController *controller) = 0;
    virtual void fileListingDidFailWithError(const QString &error, ZarnListingController *controller) = 0;
    virtual void fileListingDidRetry() {}
    virtual void fileListingDidCancel(ZarnListingController *controller) = 0;
    // A drive listing whose database query failed; views that list drives
    // answer it, any other delegate hears the text form instead.
    virtual void fileListingDidFailWithError(ZarnListingController *controller)
    {
        fileListingDidFailWithError(QStringLiteral("Unable to read the backup drive's database"), controller);
    }
};
