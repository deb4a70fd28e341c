/*
 * Copies the fields of a remote management message into a struct, reading each text through the
 * shared field reader.
 */
#include "session/RemoteManagePush.h"

#include "session/DaemonMessageFields.h"

RemoteManagePush RemoteManagePush::read(const QVariantMap &data)
{
    using DaemonMessageFields::Need;
    const QString message = QStringLiteral("RemoteManage");
    RemoteManagePush push;
    // Decided by the key's presence alone, so a value that is not a text still counts as
    // propagated.
    push.propagated = data.contains(QStringLiteral("PropChannelType"));
    push.propChannelType = DaemonMessageFields::text(data, QStringLiteral("PropChannelType"), message, Need::Optional);
    push.channelType = DaemonMessageFields::text(data, QStringLiteral("ChannelType"), message, Need::Optional);
    push.settingType = DaemonMessageFields::text(data, QStringLiteral("settingType"), message, Need::Optional);
    return push;
}
