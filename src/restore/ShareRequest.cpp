#include "restore/ShareRequest.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/core/TextExtensions.h"
#include "storage/utility/DeviceIdentifier.h"

#include <QStringList>

namespace {

QString escaped(const QString &value)
{
    return TextExtensions::stringByAddingRFC3875PercentEscapesUsingEncodingForKey(value);
}

} // namespace

QByteArray ShareRequest::body(const Inputs &inputs)
{
    QStringList parts{QStringLiteral("uid=") + escaped(inputs.userName), QStringLiteral("pwd=") + escaped(inputs.password)};
    if (inputs.dedup)
        parts << QStringLiteral("device_id=")
                     + escaped(inputs.nickName + QLatin1Char('_') + DeviceIdentifier::unwrap(inputs.deviceId));
    parts << QStringLiteral("op_type=share");
    for (const Item &item : inputs.items)
        parts << (item.isFolder ? QStringLiteral("folderPaths=/") : QStringLiteral("filePaths=/")) + escaped(item.path);
    return parts.join(QLatin1Char('&')).toUtf8();
}

QUrl ShareRequest::tokenUrl()
{
    QString base = HCLocalizedString(QStringLiteral("WebApplicationHostURL"));
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return QUrl(base + QStringLiteral("/orvane/desktop/getToken"));
}
