#pragma once

#include "storage/operations/folderEnumeratorDelegateProtocol.h"

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// Walks folders on a local disk, adds up the logical sizes of the files
// below them and reports every file it meets. Entries are read in batches of
// up to 1000 with a short pause every hundred, so that a long walk leaves the
// disk usable; clearing the run flag from any thread stops it at the next
// entry. Links are never followed.
class FolderEnumerator {
public:
    static constexpr int kBatchSize = 1000;
    static constexpr int kPauseEvery = 100;
    static constexpr int kPauseMilliseconds = 10;

    FolderEnumerator() = default;
    virtual ~FolderEnumerator();
    FolderEnumerator(const FolderEnumerator &) = delete;
    FolderEnumerator &operator=(const FolderEnumerator &) = delete;

    // Not owned.
    void setDelegate(folderEnumeratorDelegateProtocol *delegate) { mDelegate = delegate; }
    folderEnumeratorDelegateProtocol *delegate() const { return mDelegate; }

    void shouldEnumerateFolder(bool enumerate) { mEnumerateFolder.store(enumerate); }
    bool isEnumerating() const { return mEnumerateFolder.load(); }
    // Empties the file list and clears the run flag.
    void stopEnumeration();

    bool mIsWifiDeviceDelete() const { return mWifiDeviceDelete.load(); }
    void setMIsWifiDeviceDelete(bool remove) { mWifiDeviceDelete.store(remove); }

    // The recursive walk of one folder; 0 when it cannot be read or the run
    // flag is clear.
    quint64 fastFolderSizeAtFSRef(const QString &folderPath);

    // Walks each path of the list; sizes go out as {path: size}. In delete
    // mode the listed items are removed once the whole list has been
    // measured (never after a stopped walk). Ends with didEndCalculation.
    void getFolderSize(const QStringList &paths);
    // Walks each path; sizes go out as numbers. A stopped walk ends without
    // didEndCalculation.
    void FolderSize(const QStringList &paths);

    // The same two walks on a thread of their own; the enumerator must
    // outlive the walk.
    void startFolderSizeCalculation(const QStringList &paths);
    // Reads the list of paths from a property-list array.
    void startEnumeratorForBackupSetPath(const QString &plistPath);

    // Every file met so far with its size.
    QHash<QString, quint64> fileListWithSize() const;

protected:
    // The pause between entries; tests count it.
    virtual void pause();

private:
    quint64 itemSize(const QString &path, bool *isFolder);
    void recordFile(const QString &path, quint64 size);
    static void removeItem(const QString &path);
    void runDetached(std::function<void()> work);

    folderEnumeratorDelegateProtocol *mDelegate = nullptr;
    mutable QMutex mFileListLock;
    QHash<QString, quint64> mFileList;
    std::atomic<bool> mEnumerateFolder{false};
    std::atomic<bool> mWifiDeviceDelete{false};
};
