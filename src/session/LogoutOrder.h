#pragma once

#include <QString>
#include <QVariantMap>

// The data of the daemon's sign-out orders ("logoutOnAdopt",
// "logoutOnMachineDelete", "StopSyncOnLogout") read by key: the account it
// is for ("UserName"). A missing or non-text name is empty, with a trace
// line, and so matches no signed-in account.
struct LogoutOrder {
    QString userName;

    // type: the message's type, for the trace line.
    static LogoutOrder read(const QString &type, const QVariantMap &data);
};
