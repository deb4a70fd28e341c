#pragma once

#include "storage/legacy/AnyDeleteDelegate.h"
#include "storage/operations/RemoteOperationView.h"

#include <QPointer>

class BackupViewController;

// The backup view as the delegate of the account's delete controller during
// an archive cleanup: every callback goes to the view's own handler.
class ArchiveCleanupDeleteDelegate : public AnyDeleteDelegate, public RemoteOperationView {
public:
    explicit ArchiveCleanupDeleteDelegate(BackupViewController *view) : mView(view) {}

    void deleteDidReceiveData(const QString &itemPath) override;
    void deleteDidReceiveErrors(const QString &itemPath) override;
    bool isW2Account() const override;
    void deleteDidReceiveData(const QVariantList &items) override;

    QString mRestoreDeviceId() const override;
    void deleteFilesFromCleanupTablesForFilePath(const QString &batchFilePath) override;
    void deleteFilesForRenamedmpc(const QString &itemPath) override;

protected:
    void deleteStarted() override;
    void deleteFinished() override;
    void deleteFailed(const QString &error) override;
    void deleteCancelled() override;

private:
    QPointer<BackupViewController> mView;
};
