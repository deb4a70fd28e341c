#pragma once

#include "foundation/log/HCBackupProgressLogger.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QThread>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>

class ArchiveCleanupDeleteDelegate;
class ArchiveCleanupWindow;
class BackupViewController;
class CleanupListWindow;
class SelectiveCleanupWindow;

// A search or preparation of the lists; its flag is the cleanup's cancel
// flag, polled by the work on the queue.
struct ArchiveCleanupSearch {
    std::atomic<bool> cancelled{false};
    bool selective = false;
};

// What the backup view keeps of its archive cleanup: the three windows, the
// search under way and its cancel flag, the settings in memory, the list
// shown, the deletion's session log, and the serial queue that prepares
// the lists off the main thread.
class ArchiveCleanupState : public QObject {
    Q_OBJECT
public:
    explicit ArchiveCleanupState(BackupViewController *view);
    ~ArchiveCleanupState() override;

    ArchiveCleanupWindow *cleanupWindow();
    SelectiveCleanupWindow *selectiveWindow();
    CleanupListWindow *listWindow();
    bool hasCleanupWindow() const { return !mCleanupWindow.isNull(); }
    bool hasSelectiveWindow() const { return !mSelectiveWindow.isNull(); }
    bool hasListWindow() const { return !mListWindow.isNull(); }
    ArchiveCleanupDeleteDelegate *deleteDelegate() { return mDeleteDelegate.get(); }

    // "archiveCleanupQueue": work runs there one piece after the other;
    // done then runs on the main thread, unless the view has gone.
    void runOnQueue(std::function<void()> work, std::function<void()> done);
    // Whether queued work is under way.
    bool isQueueBusy() const { return mQueueBusy > 0; }

    // The search or preparation pending ("m_Thread").
    std::shared_ptr<ArchiveCleanupSearch> search;

    // The chosen rows of a selective cleanup (path to folder flag).
    QVariantMap selected;
    // The set paths of the search under way, and whether they are the
    // chosen rows of a selective cleanup.
    QStringList searchPaths;
    bool searchSelective = false;
    // Rises at sign-out: queued work of an older session shows nothing.
    quint64 generation = 0;
    // Rises when the list window closes: a Delete still reading its list
    // deletes nothing.
    quint64 listGeneration = 0;

    qint64 numberOfDays = 30;
    qint64 percentageOfFiles = 5;
    qint64 totalPercentageOfFiles = 100;
    bool disableUI = false;

    // The list shown: a storage-service account's list file and its
    // digest, or a legacy account's candidates.
    QString shownListPath;
    QByteArray shownDigest;
    QStringList shownCandidates;
    // The paths handed to the deletion under way.
    QStringList deletingPaths;
    // From Delete until the deletion has ended: a second cleanup meanwhile
    // would take the delete controller, and the session log, from it.
    bool deletionUnderway = false;

    // The deletion's session log, written by a logger of its own.
    QString sessionFilePath;
    // The shared session record was set up by this deletion's first batch.
    bool sessionRecordStarted = false;
    qint64 totalFileCount = 0;
    HCBackupProgressLogger logger;

private:
    template <typename Window>
    Window *windowOf(QPointer<Window> &window);

    BackupViewController *mView;
    QPointer<ArchiveCleanupWindow> mCleanupWindow;
    QPointer<SelectiveCleanupWindow> mSelectiveWindow;
    QPointer<CleanupListWindow> mListWindow;
    std::unique_ptr<ArchiveCleanupDeleteDelegate> mDeleteDelegate;
    QThread mQueue;
    QObject *mQueueContext = nullptr;
    int mQueueBusy = 0;
};
