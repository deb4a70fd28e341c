// The attributes of restored Time Machine folders.

#include "restore/RemoteViewController.h"

#include "restore/TimeMachineAttributeWalk.h"

#include "foundation/config/User.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

void RemoteViewController::searchXattributesIn(const QStringList &paths)
{
    const QString destination = restoreDestination();
    if (destination.isEmpty())
        return;
    const TimeMachineAttributeWalk::Account account{User::sharedUser()->isZarnUser(), mIsLocalDiskRestoreFlag};
    const QStringList starts = TimeMachineAttributeWalk::startFolders(paths, destination, account);
    // A restored drive folder may hold thousands of folders, on a network
    // share slow ones: the walk runs on a worker and the view hears its end.
    auto *watcher = new QFutureWatcher<QStringList>(this);
    connect(watcher, &QFutureWatcher<QStringList>::finished, this, [this, watcher] {
        const QStringList found = watcher->result();
        watcher->deleteLater();
        emit attributeWalkEnded(found);
    });
    watcher->setFuture(QtConcurrent::run([starts, destination] {
        QStringList found;
        for (const QString &start : starts)
            found << TimeMachineAttributeWalk::walk(start, destination);
        return found;
    }));
}

void RemoteViewController::restoreXattributes(const QString &folder)
{
    TimeMachineAttributeWalk::walk(folder, restoreDestination());
}
