#pragma once

#include "storage/operations/RemoteOperationView.h"
#include "storage/operations/ZarnDeleteJob.h"
#include "storage/operations/ZarnSearchControllerDelegateProtocol.h"

#include <QList>
#include <QPointer>
#include <QVariantList>

class ZarnSearchController;

// A delete of a backup drive's items: the stored names of the chosen folders
// and file groups are looked up in the drive database (two series of
// lookups, owned by this job), then each looked-up group is deleted with one
// utility run in portable mode, one run at a time. The lookups see this job
// as a plain view that tells the device being deleted from.
class ZarnDriveDeleteJob : public ZarnDeleteJob,
                           public ZarnSearchControllerDelegateProtocol,
                           public RemoteOperationView {
    Q_OBJECT
public:
    // Where the folders found inside a deleted folder are told: to the
    // restore view's tree, or to the search results.
    enum class FoundFolders { SearchResults, RestoreTree };

    ZarnDriveDeleteJob(const Setup &setup, FoundFolders foundFolders);

    // Folders ("/" for the whole drive) and groups {parent folder: names}.
    void start(const QStringList &folders, const QVariantList &fileGroups, const QString &deviceId);
    // Starts the next waiting group when no run is under way.
    void callZarn();
    // The machine folder of the latest group run.
    QString relativeFolder() const { return mRelativeFolder; }

    QString mRestoreDeviceId() const override { return mDeviceId; }

    void searchDidStart(ZarnSearchController *) override {}
    void searchDidReceiveDataWithObject(const QVariantList &rows, ZarnSearchController *lookup) override;
    void searchDidFinishSuccessfully(ZarnSearchController *lookup) override;
    void searchDidFailWithError(const QString &error, ZarnSearchController *lookup) override;
    void searchDidCancel(ZarnSearchController *lookup) override;
    void addFolderToDelete(const QString &folderPath) override;

protected:
    void runSucceeded() override;
    void stopWork() override;

private:
    struct DriveGroup {
        QString mpcName;
        QStringList items;
        QString folder; // the folder the group was looked up for; null for a file group
    };

    ZarnSearchController *newLookup(int opType);
    void startFolderLookup();
    void startFileLookup();
    bool isLookup(ZarnSearchController *lookup, bool *folderLookup) const;
    void lookupSeriesEnded(ZarnSearchController *lookup);
    void discardLookups();
    void ZarnfireDeleteEngineForFiles(const QStringList &items);
    void endIfDone();

    FoundFolders mFoundFolders;
    QStringList mFolders;
    QVariantList mFileGroups;
    QString mDeviceId;
    QList<DriveGroup> mDeleteSetWithMPC;
    DriveGroup mRunningGroup;
    QString mRelativeFolder;
    bool mGroupRunning = false;
    int mFolderCountForDelete = 0;
    int mFileCountForDelete = 0;
    QStringList mFolderLookupItems;
    QString mFolderLookupMpc;
    QStringList mFileLookupItems;
    QString mFileLookupMpc;
    QString mLookupError;
    QPointer<ZarnSearchController> fetchFilesForLocalFolder;
    QPointer<ZarnSearchController> fetchFilesForLocalFiles;
};
