/*
 * Takes the account name from the order's data as a required text.
 */
#include "session/LogoutOrder.h"

#include "session/DaemonMessageFields.h"

LogoutOrder LogoutOrder::read(const QString &type, const QVariantMap &data)
{
    return {DaemonMessageFields::text(data, QStringLiteral("UserName"), type)};
}
