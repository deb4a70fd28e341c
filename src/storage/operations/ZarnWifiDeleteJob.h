#pragma once

#include "storage/operations/ZarnDeleteJob.h"
#include "storage/operations/folderEnumeratorDelegateProtocol.h"

#include <QMutex>
#include <QThread>
#include <QVariantList>

#include <memory>

class FolderEnumerator;

// A delete of a Wi-Fi drive's items: the chosen files of the structure tree
// are removed at once, the chosen folders are walked on a thread of their
// own and removed, and one utility run deletes everything found on the
// server side. Nothing outside the user's tree is touched.
class ZarnWifiDeleteJob : public ZarnDeleteJob, public folderEnumeratorDelegateProtocol {
    Q_OBJECT
public:
    explicit ZarnWifiDeleteJob(const Setup &setup);
    ~ZarnWifiDeleteJob() override;

    // Rows {"FileName", "FileType": "Folder" or "File"}.
    void start(const QVariantList &rows);

    // Walker thread.
    void didFoundFile(const QString &path) override;
    void didEndCalculation() override;

protected:
    void runSucceeded() override { endSuccessfully(); }
    void stopWork() override;

private:
    void onWalkEnded();
    void stopWalker();

    std::unique_ptr<FolderEnumerator> mDeleteFileListFetcher;
    QThread *mWalkThread = nullptr;
    // mWalkBase and mWalkItems are shared with the walker, under the lock.
    QMutex mDeleteFileLock;
    QString mWalkBase;
    QStringList mWalkItems;
};
