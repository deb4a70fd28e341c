// The re-index of a backup drive's database.

#include "restore/RemoteViewController.h"

void RemoteViewController::stopReIndexing()
{
    emit stepTaken(QStringLiteral("remote.stopReIndexing"));
}
