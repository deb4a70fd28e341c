#pragma once

#include "storage/operations/ZarnUtilityOperation.h"

#include "foundation/core/DelegatePointer.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

class QTemporaryDir;
class RSyncSearchControllerDelegateProtocol;

// Searches (or, with no pattern, enumerates) the files of a legacy account
// with a dry run of an rsync-style utility against the account's module,
// keeping the entries whose path matches "*<pattern>". Output arrives in
// portion files while the utility runs; rows reach the delegate per portion.
// The typed password goes to the child's own environment only.
class RSyncSearchController : public ZarnUtilityOperation {
    Q_OBJECT
public:
    explicit RSyncSearchController(QObject *parent = nullptr);
    ~RSyncSearchController() override;

    void setDelegate(RSyncSearchControllerDelegateProtocol *delegate);
    QString searchFolderPath() const { return mSearchFolderPath; }
    void setSearchFolderPath(const QString &path) { mSearchFolderPath = path; }
    QVariantList fileList() const { return mFileList; }
    QString rootPath() const { return mRootPath; }
    void setPathRoot(const QString &path) { mRootPath = path; }
    QString searchKey() const { return mSearchkey; }
    void setSearchKey(const QString &key) { mSearchkey = key; }
    void setParentFolderPath(const QString &path) { mParentFolder = path; }
    QString parentFolder() const { return mParentFolder; }
    void setSnapshotVersion(const QString &version) { mSnapshotVersion = version; }
    QString snapshotVersion() const { return mSnapshotVersion; }
    bool searchWasCancelled() const { return isCancelled(); }

    void startSearch();
    // Stops a running search; it then ends with one searchDidCancel.
    void cancelSearch();

    // The utility's arguments for the current root path and pattern.
    QStringList searchArguments() const;
    // The child's environment: this process's own plus "RSYNC_PASSWORD".
    static QProcessEnvironment savePassword();

    void readOutPut(OVCommandExcecuter *runner) override;
    void zarnTaskFinished(OVCommandExcecuter *runner) override;
    // Reads one portion file as UTF-8 lines and deletes it.
    static QStringList readDataFromFile(const QString &path);
    // The rows among the lines; false when a cancel stopped the filter.
    bool searchFileInOutput(const QStringList &lines, QVariantList *rows) const;

private:
    RSyncSearchControllerDelegateProtocol *delegate() const { return mDelegateObj.get(); }
    void reportRows(const QVariantList &rows);

    DelegatePointer<RSyncSearchControllerDelegateProtocol> mDelegateObj;
    QVariantList mFileList;
    QString mRootPath;
    QString mSearchkey;
    QString mSearchFolderPath;
    QString mSearchOutput;
    QString mParentFolder;
    QString mSnapshotVersion;
    // Each run leaves its portions in a folder of its own, so that another
    // search can never read them.
    std::unique_ptr<QTemporaryDir> mRunFolder;
};
