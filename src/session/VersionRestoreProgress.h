#pragma once

#include <QString>
#include <QVariant>

#include <optional>

class DaemonMessage;

// A "versionRestore" message read by its keys: "data", "State", "UserName"
// and "operation" must be there, the last two as texts; the destination is
// "destination" and the finished restore's details the first of "profile"
// and "newOperation" that is present. A message that fails is refused with
// a trace line naming the key.
struct VersionRestoreProgress {
    QString userName;
    // "versionWillStart", "versionDidFinish", "versionDidDownloadLatest",
    // "VersiondidCancel".
    QString op;
    QVariant destination;
    QVariant details;

    static std::optional<VersionRestoreProgress> read(const DaemonMessage &message);
};
