#pragma once

#include <QString>

// What the remote-operation controllers may ask of the view that started
// them, without depending on the view classes: the device it shows and a few
// optional calls. The views implement it; a controller dynamic_casts its
// delegate and treats a delegate without it as a plain caller. What a
// controller does differently for a view is given with each start.
class RemoteOperationView {
public:
    virtual ~RemoteOperationView() = default;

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

template <typename T>
RemoteOperationView *remoteOperationViewOf(T *delegate)
{
    return dynamic_cast<RemoteOperationView *>(delegate);
}
