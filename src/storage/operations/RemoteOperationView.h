#pragma once

#include <QString>

// What the remote-operation controllers need to know of the view that
// started them, without depending on the view classes: which view it is and
// the device it shows. The views implement it; a controller dynamic_casts its
// delegate and treats a delegate without it as a plain caller.
class RemoteOperationView {
public:
    enum class Role {
        Other,
        RestoreView,            // browses the backup, one device at a time
        DeduplicatedTrashView,  // trash of deduplicated and new-database accounts
        TrashView,              // trash of standard accounts
        SearchView,
        BackupView,             // online backup view: archive cleanup
    };

    virtual ~RemoteOperationView() = default;

    virtual Role remoteOperationRole() const = 0;
    // The device (bucket) being shown, as stored; null before one is chosen.
    virtual QString mRestoreDeviceId() const { return QString(); }

    // Restore view: a folder that the drive database found for deletion.
    virtual void shouldAddFolderToDelete(const QString &folderPath) { Q_UNUSED(folderPath); }
    // Search view: whether the drive database could not be opened.
    virtual void setMIsDBConnectionFailed(bool failed) { Q_UNUSED(failed); }
    // Search view: a folder found for deletion.
    virtual void addMListOfFolderDeleteResult(const QString &folderPath) { Q_UNUSED(folderPath); }
    // Backup view: the paths of this archive-cleanup batch file are deleted.
    virtual void deleteFilesFromCleanupTablesForFilePath(const QString &batchFilePath) { Q_UNUSED(batchFilePath); }
    // Backup view: an item of a renamed machine folder was pushed.
    virtual void deleteFilesForRenamedmpc(const QString &itemPath) { Q_UNUSED(itemPath); }

};

// The role of any delegate pointer; Other when it is not a view.
template <typename T>
RemoteOperationView::Role remoteOperationRoleOf(T *delegate)
{
    const auto *view = dynamic_cast<const RemoteOperationView *>(delegate);
    return view ? view->remoteOperationRole() : RemoteOperationView::Role::Other;
}

template <typename T>
RemoteOperationView *remoteOperationViewOf(T *delegate)
{
    return dynamic_cast<RemoteOperationView *>(delegate);
}
