#include "restore/RemoteViewController.h"

void RemoteViewController::setMRestoreDeviceId(const QString &value)
{
    mRestoreDeviceIdValue = value;
    emit mRestoreDeviceIdChanged(value);
}

void RemoteViewController::setMRestoreNickName(const QString &value)
{
    mRestoreNickNameValue = value;
    emit mRestoreNickNameChanged(value);
}
