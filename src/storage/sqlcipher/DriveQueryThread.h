#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

class LocalOVDatabaseWrapper;

// Runs one drive-database request on a thread of its own: opens the master
// of `userName` in `folder`, runs the request, closes the connection. The
// answers reach `target` (a QObject that implements LocalDBQueryDelegate) on
// the main thread, in order, and only while it exists. A request that ends
// without any answer is reported as failed, so a caller always hears once.
class DriveQueryThread {
public:
    using Request = std::function<void(LocalOVDatabaseWrapper &)>;
    // Work on the finished answer done on the query thread before it goes
    // to the main thread, so that a large answer costs the main thread
    // nothing: what it returns is what queryFinishedWithOutput receives.
    using Finish = std::function<QVariant(const QVariant &output)>;

    static void start(QObject *target, const QString &folder, const QString &userName, Request request,
                      Finish finish = {});
};
