#pragma once

#include <QObject>
#include <QPointer>

// A delegate that is not owned. When the delegate is also a QObject its
// deletion is noticed and get() gives nothing; any other delegate must stop
// the controller (or delete it) before it goes.
template <typename Delegate>
class DelegatePointer {
public:
    void set(Delegate *delegate)
    {
        mDelegate = delegate;
        mObject = dynamic_cast<QObject *>(delegate);
        mIsObject = mObject != nullptr;
    }
    Delegate *get() const { return (mDelegate && (!mIsObject || mObject)) ? mDelegate : nullptr; }

private:
    Delegate *mDelegate = nullptr;
    QPointer<QObject> mObject;
    bool mIsObject = false;
};
