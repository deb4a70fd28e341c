/*
 * Forwards the start and the endings of a REST listing to a typed delegate, passing the controller
 * as its concrete type. With no delegate set the tell hooks do nothing, so a listing can run
 * unobserved.
 */
#pragma once

#include "foundation/core/DelegatePointer.h"
#include "storage/rest/RESTListingController.h"

// The REST listing told to a delegate of the Delegate protocol, each call
// naming the Controller.
template <typename Controller, typename Delegate>
class RESTListingControllerFor : public RESTListingController {
public:
    using RESTListingController::RESTListingController;

    Delegate *delegate() const { return mDelegate.get(); }
    void setDelegate(Delegate *delegate) { mDelegate.set(delegate); }

protected:
    void tellStart() override
    {
        if (Delegate *d = delegate())
            d->fileListingDidStart(self());
    }
    void tellFinish() override
    {
        if (Delegate *d = delegate())
            d->fileListingDidFinishSuccessfully(self());
    }
    void tellFailure(const QString &error) override
    {
        if (Delegate *d = delegate())
            d->fileListingDidFailWithError(error, self());
    }
    void tellCancel() override
    {
        if (Delegate *d = delegate())
            d->fileListingDidCancel(self());
    }

private:
    // The cast is unchecked: Controller has to be the very class that derives from this
    // instantiation, as SyncRESTListingController does.
    Controller *self() { return static_cast<Controller *>(this); }

    DelegatePointer<Delegate> mDelegate;
};
