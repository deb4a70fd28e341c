#pragma once

#include "foundation/core/DelegatePointer.h"
#include "storage/sqlcipher/DriveQueryThread.h"
#include "storage/operations/FolderEnumerator.h"
#include "storage/sqlcipher/LocalDBQueryDelegate.h"
#include "storage/operations/ZarnSearchControllerDelegateProtocol.h"
#include "storage/operations/ZarnUtilityOperation.h"

#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// Finds files of the account by name: server searches through the transfer
// utility (one run, or pages of at most 1000 rows archived so that the view
// can page back), and searches of a backup drive's database with a fallback
// that walks the drive's structure tree when the database cannot be opened.
// Every start ends in exactly one of finish, failure or cancel.
class ZarnSearchController : public ZarnUtilityOperation,
                             public LocalDBQueryDelegate,
                             public folderEnumeratorDelegateProtocol {
    Q_OBJECT
public:
    // What a drive search does when the drive database cannot be opened, as
    // the calling view wants it: fail, or tell the view and walk the
    // drive's structure tree instead.
    enum class DriveFallback { None, StructureTree };

    static constexpr int kPageSize = 1000;
    static constexpr int kFallbackBatch = 20;
    static const QString kDriveMissingError;
    static const QString kDatabaseError;

    explicit ZarnSearchController(QObject *parent = nullptr);
    ~ZarnSearchController() override;

    void setDelegate(ZarnSearchControllerDelegateProtocol *delegate) { mDelegateObj.set(delegate); }
    void setProxyDetails(const ProxyController &proxy) { mProxyObject = proxy; mProxyGiven = true; }
    QVariantList fileList() const { return mFileList; }
    QString rootPath() const { return mRootPath; }
    void setPathRoot(const QString &path) { mRootPath = path; }
    // A drive search pattern: the user's "*" becomes the database's "%",
    // everything else matches as typed.
    void setLocalSearchKey(const QString &key);
    // A key matched as typed.
    void setSearchKey(const QString &key);
    QString searchKey() const { return mSearchkey; }
    void setMSearchInTrash(bool inTrash) { mSearchInTrash = inTrash; }
    bool searchWasCancelled() const { return isCancelled(); }
    bool isFolderVersionRestore() const { return mFolderVersionRestore; }
    void setIsFolderVersionRestore(bool value) { mFolderVersionRestore = value; }
    qint64 folderVersion() const { return mFolderVersion; }
    void setFolderVersion(qint64 value) { mFolderVersion = value; }
    int opType() const { return mOpType; }
    void setOpType(int value) { mOpType = value; }
    bool mIsGlobalSearch() const { return mGlobalSearch; }
    void setMIsGlobalSearch(bool value) { mGlobalSearch = value; }
    bool mIsLocalSearch() const { return mLocalSearch; }
    void setMIsLocalSearch(bool value) { mLocalSearch = value; }
    void setContextualMenuSearchFlag(bool value) { mContextualMenuLocalSearch = value; }
    // A drive search's whole answer made into pages on the query's thread
    // (the view converts and orders its rows there); the pages then reach
    // the delegate's searchDidReceivePage one per turn of the main thread's
    // event loop, so that no answer, however large, holds it. Without it the
    // rows come whole through searchDidReceiveDataWithObject.
    using DrivePages = std::function<QVariantList(const QVariantList &rows)>;
    void setDrivePages(DrivePages pages) { mDrivePages = std::move(pages); }

    // Server searches.
    void startSearch();
    void startPaginationSearch();
    void searchRow(qint32 rowId);
    // Drive searches.
    void startLocalSearch(DriveFallback fallback = DriveFallback::None);
    void startSearchForLocalRestore(DriveFallback fallback = DriveFallback::None);
    void startLocalSearchForFiles(const QVariantMap &namesByFolder);
    void startSearchForFiles(const QVariantMap &namesByFolder);
    void startSearchForFolders(const QStringList &folders);
    void cancelSearch();
    // Lets go of the drive: a drive search still running is cancelled, and a
    // structure walk is stopped and waited for. (Each database request's
    // connection closes on its own thread as the request answers.)
    void closeFileSearchDBQuery();

    // Archived pages.
    int mCurrentPageIndex() const { return mCurrentPage; }
    void setMCurrentPageIndex(int index) { mCurrentPage = index; }
    int mMaxPageIndex() const { return mMaxPage; }
    void setMMaxPageIndex(int index) { mMaxPage = index; }
    bool mSearchShouldContinue() const { return mShouldContinue; }
    void setMSearchShouldContinue(bool value) { mShouldContinue = value; }
    QString mLastFileType() const { return mLastType; }
    void setMLastFileType(const QString &type) { mLastType = type; }
    QString mTempSearchFolder() const { return mPageFolder; }
    void createTempSearchFolder();
    void deleteTempSearchFolder();
    QString getAbsFileNameFromIndex(int index) const;
    void deletePageFromIndex(int index);
    // Archives rows (plain maps or archived objects) as the current page.
    bool dumpSearchInfoFileWithRefId(const QVariantList &rows, qint32 refId);
    // The page's {refId: rows}; null when the page was never written.
    std::optional<QVariantMap> loadArchivedFile(int index) const;

    void parseSearchOutput(const QStringList &lines);

    // OVCommandDelegate
    void zarnTaskFinished(OVCommandExcecuter *runner) override;
    void readOutPut(OVCommandExcecuter *runner) override;
    // LocalDBQueryDelegate (on the main thread)
    void queryFinishedWithOutput(const QVariant &output) override;
    void queryFailedWithError(const QString &error) override;
    void willAddFolderToDelete(const QString &folder) override;
    // folderEnumeratorDelegateProtocol (on the walker's thread)
    void didFoundFile(const QString &path) override;
    void didEndCalculation() override;

private:
    bool beginSearch();
    void runUtility(int type, const QVariantMap &options);
    void startDriveQuery(int applicationFile, bool perDevice, DriveQueryThread::Request request,
                         DriveFallback fallback = DriveFallback::None);
    void performSearchUsingTempFolderStructure();
    void deliverFallbackBatch(const QVariantList &rows, bool last);
    void deliverDrivePage(const QVariantList &pages, qsizetype index);
    void end(int kind, const QString &error = QString());
    QString restoreDeviceId() const;
    QVariantMap driveKeyRequest() const;
    QStringList searchKeyParts() const;
    ZarnSearchControllerDelegateProtocol *delegate() const { return mDelegateObj.get(); }

    enum Ending { Finished, Failed, Cancelled };

    bool mProxyGiven = false;
    DelegatePointer<ZarnSearchControllerDelegateProtocol> mDelegateObj;
    QVariantList mFileList;
    DrivePages mDrivePages;
    bool mLocalSearch = false;
    DriveFallback mDriveFallback = DriveFallback::None;
    QString mRootPath = QStringLiteral("/");
    QString mSearchkey;
    bool mSearchKeyIsPattern = false;
    bool mSearchInTrash = false;
    bool mFolderVersionRestore = false;
    qint64 mFolderVersion = 0;
    int mOpType = 0;
    bool mGlobalSearch = false;
    bool mContextualMenuLocalSearch = false;
    std::unique_ptr<QTemporaryDir> mOutputFolder;
    QString mPageFolder;
    int mCurrentPage = 0;
    int mMaxPage = 0;
    bool mShouldContinue = false;
    QString mLastType;
    int mRowsThisRun = 0;
    // The run's non-blank lines and those that were records, whether or not
    // they became rows.
    int mRecordsThisRun = 0;
    int mLinesThisRun = 0;
    std::unique_ptr<FolderEnumerator> mFetchSearchWifiData;
    QMutex mSearchLock;
    QVariantList mSearchListingResult;
    QStringList mSearchKeys;
    QString mFallbackBase;
    bool mFallbackRunning = false;
    QPointer<QThread> mFallbackThread;
    // Tells the answers of one start from those of an earlier one.
    std::atomic<quint64> mGeneration{0};
};
