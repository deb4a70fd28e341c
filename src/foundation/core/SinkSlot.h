#pragma once

#include <QMutex>

#include <functional>

// A process-wide place for a replaceable callback (where trace lines go),
// read and replaced from any thread.
template <typename Signature>
class SinkSlot {
public:
    using Sink = std::function<Signature>;

    Sink get() const
    {
        QMutexLocker locker(&mLock);
        return mSink;
    }
    // Puts the sink in place and returns the one it replaces.
    Sink exchange(Sink sink)
    {
        QMutexLocker locker(&mLock);
        std::swap(mSink, sink);
        return sink;
    }

private:
    mutable QMutex mLock;
    Sink mSink;
};
