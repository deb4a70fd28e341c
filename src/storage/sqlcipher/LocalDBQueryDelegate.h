#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

// What the drive database tells the controller of a browsing, search or
// information request. Calls come on the thread that runs the request.
class LocalDBQueryDelegate {
public:
    virtual ~LocalDBQueryDelegate() = default;
    virtual void queryDidRecieveData(const QVariantList &) {}
    // A list of rows, a result dictionary, or nothing (an invalid QVariant).
    virtual void queryFinishedWithOutput(const QVariant &) {}
    virtual void queryFailedWithError(const QString &) {}
    virtual void setIsListingRunning(bool) {}
    virtual void willAddFolderToDelete(const QString &) {}
};
