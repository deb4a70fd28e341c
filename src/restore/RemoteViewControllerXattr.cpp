// The attributes of restored Time Machine folders.

#include "restore/RemoteViewController.h"

#include "restore/TimeMachineAttributeWalk.h"

#include "foundation/config/User.h"

void RemoteViewController::searchXattributesIn(const QStringList &paths)
{
    const QString destination = restoreDestination();
    if (destination.isEmpty())
        return;
    const TimeMachineAttributeWalk::Account account{User::sharedUser()->isZarnUser(), mIsLocalDiskRestoreFlag};
    for (const QString &start : TimeMachineAttributeWalk::startFolders(paths, destination, account))
        TimeMachineAttributeWalk::walk(start, destination);
}

void RemoteViewController::restoreXattributes(const QString &folder)
{
    TimeMachineAttributeWalk::walk(folder, restoreDestination());
}
