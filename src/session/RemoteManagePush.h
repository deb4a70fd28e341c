#pragma once

#include <QString>
#include <QVariantMap>

// A "RemoteManage" message's data read by key: what the account's
// administrator changed. A propagated set carries "PropChannelType"; any
// other change names its "ChannelType" (and, for settings, the
// "settingType"). Every key is optional; one that is not a text is traced
// and read as empty.
struct RemoteManagePush {
    bool propagated = false;
    QString propChannelType;
    QString channelType;
    QString settingType;

    static RemoteManagePush read(const QVariantMap &data);
};
