// orvane-worker-end <report file>
//
// Starts a work on a thread of its own and ends its application object with
// the work still held; a routine of the application's end lets the work go.
// As the process exits, after the application object and before the
// libraries' own teardown, the report file says "ended" if the work had
// ended by then and "running" if it had not.

#include "platform/WorkerThreads.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <fstream>
#include <string>

namespace {

std::string reportPath;
std::atomic<bool> workRunning{false};

QMutex lock;
QWaitCondition letGo;
bool released = false;

void release()
{
    QMutexLocker locker(&lock);
    released = true;
    letGo.wakeAll();
}

// Written among the statics' teardown, as the process exits.
struct Report {
    ~Report()
    {
        if (!reportPath.empty())
            std::ofstream(reportPath) << (workRunning ? "running" : "ended");
    }
} report;

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    reportPath = argv[1];
    QCoreApplication app(argc, argv);
    workRunning = true;
    platform::WorkerThreads::start([] {
        {
            QMutexLocker locker(&lock);
            while (!released)
                letGo.wait(&lock);
        }
        // What a work does after it is let go takes a moment; a process that
        // does not wait for it has exited by then.
        QThread::msleep(200);
        workRunning = false;
    });
    // Runs before the routines added earlier.
    qAddPostRoutine(release);
    return 0;
}
