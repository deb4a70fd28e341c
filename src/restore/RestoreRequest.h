#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// The "clientCoreOperation" description of a restore, built from plain
// values of the restore view and its neighbours. The main controller's side
// (profile, user, start type, server type) is added by the daemon client.
namespace RestoreRequest {

struct Inputs {
    // The restore view browses a backup drive.
    bool driveMode = false;
    // The search view's last search was a drive search (types 6 and 7).
    bool localSearch = false;
    bool newDatabaseAccount = false;
    bool deduplicated = false;
    // This request carries the snapshot kind and date.
    bool snapshot = false;
    // The restore view's destination folder; empty: none.
    QString destination;
    // The volume chosen in the drive pop-up.
    QString driveVolume;
    // The snapshot's end ("MM-dd-yyyy HH:mm:ss", local time).
    QString snapshotEndDate;
    QString deviceId;
    QString nickName;
    // The folder version chosen (type 0).
    qint64 selectedTag = 0;
};

// What the restore view itself sends for a restore type: send is false for
// the types another builder sends (the version tables' 1 and 2, the
// drag-out's 8) and outside 0 to 8; a missing description is completed
// from the mode alone (type 3).
struct Built {
    bool send = false;
    std::optional<QVariantMap> description;
};
Built forType(int type, const Inputs &inputs);

// The snapshot kind belongs to the restore view's own restores only: the
// search and trash views write their items to their own files.
bool isRestoreViewType(int type);

// Completes a description (or none) with what every restore carries.
QVariantMap complete(const std::optional<QVariantMap> &description, int action, const Inputs &inputs);

// One dragged item that the tree knows.
struct DraggedItem {
    QString path;
    bool isFile = false;
    qint64 bytes = 0;
};
// The drag-out's description: the items in the message, the drop folder as
// the restore location.
QVariantMap dragOutDescription(const QList<DraggedItem> &items, const QString &dropFolder, bool driveMode);

} // namespace RestoreRequest
