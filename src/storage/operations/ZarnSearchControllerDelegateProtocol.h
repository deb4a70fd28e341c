#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

class ZarnSearchController;

// What a view hears of one search: searchDidStart, any number of row
// batches, then exactly one ending.
class ZarnSearchControllerDelegateProtocol {
public:
    virtual ~ZarnSearchControllerDelegateProtocol() = default;
    virtual void searchDidStart(ZarnSearchController *controller) = 0;
    virtual void searchDidReceiveDataWithObject(const QVariantList &rows, ZarnSearchController *controller) = 0;
    // One page a drive search made of its answer (ZarnSearchController::setDrivePages).
    virtual void searchDidReceivePage(const QVariant &page, ZarnSearchController *controller)
    {
        Q_UNUSED(page);
        Q_UNUSED(controller);
    }
    virtual void searchDidFinishSuccessfully(ZarnSearchController *controller) = 0;
    virtual void searchDidFailWithError(const QString &error, ZarnSearchController *controller) = 0;
    virtual void searchDidRetry() {}
    virtual void searchDidCancel(ZarnSearchController *controller) = 0;
    // A folder that the drive database found for deletion.
    virtual void addFolderToDelete(const QString &folderPath) { Q_UNUSED(folderPath); }
};
