#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// An "operationProgress" message read by its keys: what the shell routes it
// by. A message without a usable operationType or operationDetailedType, with
// an unknown start type, an unknown kind or an unusable versionRestoreType is
// refused with a trace line: reading a bad number as 0 would hand it to the
// online backup view.
struct OperationProgress {
    int type = 0;
    int kind = 0;
    int start = 0;
    // The kind's name, the entry of the running-operation list.
    QString name;
    // A version restore's progress (versionRestoreType 1).
    bool versionRestore = false;

    static std::optional<OperationProgress> read(const QVariantMap &message);
    // "{key=value, ...}" for trace lines.
    static QString serialised(const QVariantMap &message);
};
