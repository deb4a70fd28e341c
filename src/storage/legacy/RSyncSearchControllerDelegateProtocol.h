#pragma once

#include <QString>
#include <QVariantList>

class RSyncSearchController;

// The owner of a legacy search: the search view, or the legacy backup engine
// listing a remote folder. Every start ends in exactly one of
// searchDidFinishSuccessfully, searchDidFailWithError or searchDidCancel.
class RSyncSearchControllerDelegateProtocol {
public:
    virtual ~RSyncSearchControllerDelegateProtocol() = default;

    virtual void searchDidStart(RSyncSearchController *controller) = 0;
    // One portion of result rows ("FileName", "FileSize", "FileModificationDate").
    virtual void searchDidReceiveDataWithObject(const QVariantList &rows, RSyncSearchController *controller)
    {
        Q_UNUSED(rows);
        Q_UNUSED(controller);
    }
    virtual void searchDidFinishSuccessfully(RSyncSearchController *controller) = 0;
    virtual void searchDidFailWithError(const QString &error, RSyncSearchController *controller) = 0;
    // Never sent.
    virtual void searchDidRetry() {}
    virtual void searchDidCancel(RSyncSearchController *controller) { Q_UNUSED(controller); }
};
