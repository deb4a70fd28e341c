#pragma once

#include <QString>
#include <QVariant>

#include <optional>

class DaemonMessage;

// An older "Progress" message read by its keys: "data", "State", "UserName"
// and "operation" must be there, the last three as texts; the network-drive
// marker is the first of "destination", "profile" and "newOperation" that is
// present. Texts are capped as they are read. A message that fails is
// refused with a trace line naming the key.
struct OlderProgress {
    QVariant data;
    QVariant state;
    QString userName;
    QString op;
    QString marker;

    static std::optional<OlderProgress> read(const DaemonMessage &message);
};
