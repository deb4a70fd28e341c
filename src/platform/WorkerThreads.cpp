#include "platform/WorkerThreads.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QSet>
#include <QThread>
#include <QWaitCondition>

namespace platform {

namespace {

// Never destroyed: a thread that outlives the wait still ends its count
// after the statics have gone.
struct Running {
    QMutex lock;
    QWaitCondition allEnded;
    int count = 0;
    // The threads not yet deleted, to wait for the end of their own
    // teardown too, not only of their work.
    QSet<QThread *> threads;
    QList<std::function<bool()>> giveUpHooks;
};

void waitAtApplicationEnd();

Running &running()
{
    static Running *const instance = [] {
        // Routines run last-added first: this one after those the program
        // added since, which may be what lets a work end.
        qAddPostRoutine(waitAtApplicationEnd);
        return new Running;
    }();
    return *instance;
}

void waitAtApplicationEnd()
{
    if (!WorkerThreads::waitAtProgramEnd(WorkerThreads::kAtApplicationEndMs))
        qWarning("The application ends with work still running on another thread");
}

} // namespace

void WorkerThreads::start(std::function<void()> work)
{
    Running &state = running();
    QThread *thread = QThread::create([&state, work = std::move(work)] {
        struct Ends {
            Running &state;
            ~Ends()
            {
                QMutexLocker locker(&state.lock);
                if (--state.count == 0)
                    state.allEnded.wakeAll();
            }
        } ends{state};
        work();
    });
    {
        // Counted before the thread starts, so a wait right after this call
        // already sees it.
        QMutexLocker locker(&state.lock);
        ++state.count;
        state.threads.insert(thread);
    }
    QObject::connect(thread, &QObject::destroyed, [&state, thread] {
        QMutexLocker locker(&state.lock);
        state.threads.remove(thread);
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

bool WorkerThreads::waitForAll(int timeoutMs)
{
    Running &state = running();
    const QDeadlineTimer deadline(timeoutMs);
    QList<QThread *> ownThreads;
    {
        QMutexLocker locker(&state.lock);
        while (state.count > 0) {
            if (!state.allEnded.wait(&state.lock, deadline))
                return false;
        }
        // Only the threads this thread deletes cannot go while it waits.
        for (QThread *thread : std::as_const(state.threads)) {
            if (thread->thread() == QThread::currentThread())
                ownThreads << thread;
        }
    }
    for (QThread *thread : std::as_const(ownThreads)) {
        if (!thread->wait(deadline))
            return false;
    }
    return true;
}

bool WorkerThreads::waitAtProgramEnd(int timeoutMs)
{
    if (waitForAll(timeoutMs))
        return true;
    QList<std::function<bool()>> hooks;
    {
        Running &state = running();
        QMutexLocker locker(&state.lock);
        hooks = state.giveUpHooks;
    }
    bool freed = false;
    for (const std::function<bool()> &hook : std::as_const(hooks))
        freed = hook() || freed;
    return freed && waitForAll(kAfterGivingUpMs);
}

void WorkerThreads::addGiveUpHook(std::function<bool()> hook)
{
    Running &state = running();
    QMutexLocker locker(&state.lock);
    state.giveUpHooks.append(std::move(hook));
}

} // namespace platform
