/*
 * Builds the nested maps that describe a restore to the daemon: an operation type, a detailed type
 * and a map of data. forType picks the starting description for a restore type; complete then lays
 * the destination, drive, snapshot and device values over it, or starts from the mode alone when
 * it is given none. dragOutDescription makes its whole description in one step. No state is kept
 * between calls, so everything a request needs must come in through the arguments.
 */
#include "restore/RestoreRequest.h"

#include "daemonlink/CoreOperation.h"
#include "foundation/system/HCUtilityParsers.h"
#include "platform/MountRoot.h"

namespace RestoreRequest {

namespace {

const QString kOperationType = QStringLiteral("operationType");
const QString kOperationDetailedType = QStringLiteral("operationDetailedType");
const QString kOperationData = QStringLiteral("operationData");

QVariantMap description(int type, int kind, const QVariantMap &data = {})
{
    return {{kOperationType, type}, {kOperationDetailedType, kind}, {kOperationData, data}};
}

int restoreType(bool drive)
{
    return drive ? CoreOperation::LocalRestore : CoreOperation::OnlineRestore;
}

} // namespace

// A missing description with send set is no refusal: type 3 still goes out, and complete fills it
// in. The default answer leaves send false, so 1, 2, 8 and unknown numbers send nothing from here.
Built forType(int type, const Inputs &in)
{
    using namespace CoreOperation;
    switch (type) {
    case 0:
        return {true, description(restoreType(in.driveMode), ERestoreVersionOp,
                                  {{QStringLiteral("versionRestoreType"), 0},
                                   {QStringLiteral("versionForRestore"), in.selectedTag}})};
    case 3:
        return {true, std::nullopt};
    case 4:
        return {true, description(OnlineRestore, OnlineRestoreTrashOp)};
    case 5:
        // The same operation as type 4; a new database account only adds newDBZarn, as the text
        // "1" rather than a number.
        return {true, description(OnlineRestore, OnlineRestoreTrashOp,
                                  in.newDatabaseAccount ? QVariantMap{{QStringLiteral("newDBZarn"), QStringLiteral("1")}}
                                                        : QVariantMap())};
    case 6:
    case 7:
        return {true, in.localSearch ? description(LocalRestore, LocalRestoreSearchOp)
                                     : description(OnlineRestore, OnlineRestoreSearchOp)};
    default:
        return {};
    }
}

bool isRestoreViewType(int type)
{
    return type == 0 || type == 2 || type == 3 || type == 8;
}

QVariantMap complete(const std::optional<QVariantMap> &given, int action, const Inputs &in)
{
    using namespace CoreOperation;
    QVariantMap out;
    QVariantMap data;
    if (!in.destination.isEmpty())
        data.insert(QStringLiteral("restoreLocation"), in.destination);
    if (given) {
        // operationData is held back here and merged key by key below. Its keys go in after
        // restoreLocation, so a description that names its own location keeps it over
        // in.destination.
        for (auto it = given->cbegin(); it != given->cend(); ++it) {
            if (it.key() != kOperationData)
                out.insert(it.key(), it.value());
        }
        const QVariantMap givenData = given->value(kOperationData).toMap();
        for (auto it = givenData.cbegin(); it != givenData.cend(); ++it)
            data.insert(it.key(), it.value());
    } else {
        out.insert(kOperationType, restoreType(in.driveMode));
        out.insert(kOperationDetailedType, in.driveMode ? LocalRestoreOp : OnlineRestoreOp);
    }
    out.insert(QStringLiteral("actionType"), action);
    if (in.driveMode)
        data.insert(QStringLiteral("localBackupDestination"), platform::MountRoot::volumePath(in.driveVolume));
    if (in.deduplicated && in.snapshot) {
        // Must follow the copying of the given keys, which would otherwise put the old kind back.
        // Only the detailed type changes: OnlineRestore with OnlineRestoreOp leaves as
        // OnlineRestore with OnlineRestoreSnapShotOp.
        out.insert(kOperationDetailedType, OnlineRestoreSnapShotOp);
        data.insert(QStringLiteral("snapShotEndDate"), HCUtility::convertDateFormatToUnix(in.snapshotEndDate));
    }
    if (in.deduplicated) {
        data.insert(QStringLiteral("deviceID"), in.deviceId);
        data.insert(QStringLiteral("nickName"), in.nickName);
    }
    out.insert(kOperationData, data);
    return out;
}

QVariantMap dragOutDescription(const QList<DraggedItem> &items, const QString &dropFolder, bool driveMode)
{
    using namespace CoreOperation;
    QVariantMap set;
    QVariantList sizes;
    for (const DraggedItem &item : items) {
        // Keyed by path, so an item listed twice is one key holding the last flag, while sizes
        // gets two entries.
        set.insert(item.path, item.isFile);
        sizes.append(QVariantMap{{QStringLiteral("FileName"), item.path},
                                 {QStringLiteral("FileType"), item.isFile ? QStringLiteral("File") : QStringLiteral("Folder")},
                                 {QStringLiteral("fileSize"), QString::number(item.bytes)}});
    }
    return description(restoreType(driveMode), driveMode ? LocalRestoreOp : OnlineRestoreOp,
                       {{QStringLiteral("restoreLocation"), dropFolder},
                        {QStringLiteral("restoreSetDictionary"), set},
                        {QStringLiteral("restoreSetSize"), sizes}});
}

} // namespace RestoreRequest
