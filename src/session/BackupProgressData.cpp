/*
 * Turns the daemon's progress map into display texts, passing each value through one helper that
 * checks its type and shortens it. Optional members keep a missing figure distinct from an empty
 * one, while the plain members fall back to an empty text or zero.
 */
#include "session/BackupProgressData.h"

#include "session/DaemonMessageFields.h"
#include "session/DaemonText.h"

namespace {

const QString kMessage = QStringLiteral("operationProgress");

// The figure at key as shown; nothing when missing or neither a text nor a
// number.
std::optional<QString> figure(const QVariantMap &data, const char *key)
{
    const auto found = data.constFind(QLatin1String(key));
    // An absent key is not traced, unlike a value of the wrong type.
    if (found == data.constEnd())
        return std::nullopt;
    // A bool is not among these types, so it is traced and dropped.
    switch (found->typeId()) {
    case QMetaType::QString:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return DaemonText::elided(found->toString());
    default:
        DaemonMessageFields::trace(kMessage, QLatin1String(key), "is neither a text nor a number");
        return std::nullopt;
    }
}

} // namespace

BackupProgressData BackupProgressData::read(const QVariantMap &progressData)
{
    BackupProgressData read;
    read.elapsedTime = figure(progressData, "elapsedtime").value_or(QString());
    read.percentage = figure(progressData, "percentage");
    read.dedupCompletedFiles = figure(progressData, "dedupCompletedFiles");
    read.dedupRemainingFiles = figure(progressData, "dedupRemainingFiles");
    read.estimatedTime = figure(progressData, "estimatedTime");
    read.fileName = figure(progressData, "filename");
    // Without a file name these three keys are not looked up and keep their defaults.
    if (read.fileName) {
        read.fileSize = figure(progressData, "filesize").value_or(QString());
        read.transferMode = figure(progressData, "tansferMode").value_or(QString());
        // Text that is not a whole number converts to 0: "12" gives 12, "12.5" gives 0.
        read.totalFileCount = figure(progressData, "totalFileCount").value_or(QString()).toLongLong();
    }
    read.transferSpeed = figure(progressData, "transferSpeed");
    return read;
}
