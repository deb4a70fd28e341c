#pragma once

#include "storage/legacy/RSyncDeleteControllerDelegateProtocol.h"
#include "storage/legacy/W2AccountProvider.h"
#include "storage/operations/RemoteOperationView.h"
#include "storage/operations/ZarnDeleteControllerDelegateProtocol.h"

#include <QPointer>

class BackupViewController;

// The backup view as the delegate of the account's delete controller during
// an archive cleanup: every callback goes to the view's own handler.
class ArchiveCleanupDeleteDelegate : public ZarnDeleteControllerDelegateProtocol,
                                     public RSyncDeleteControllerDelegateProtocol,
                                     public RemoteOperationView,
                                     public W2AccountProvider {
public:
    explicit ArchiveCleanupDeleteDelegate(BackupViewController *view) : mView(view) {}

    void deleteDidStart(ZarnDeleteController *controller) override;
    void deleteDidReceiveData(const QString &itemPath) override;
    void deleteDidReceiveErrors(const QString &itemPath) override;
    void deleteDidFinishSuccessfully(ZarnDeleteController *controller) override;
    void deleteDidFailWithError(const QString &message, ZarnDeleteController *controller) override;
    void deleteDidCancel(ZarnDeleteController *controller) override;

    W2AccountProvider *mainController() const override { return const_cast<ArchiveCleanupDeleteDelegate *>(this); }
    bool isW2Account() const override;
    void deleteDidStart(RSyncDeleteController *controller) override;
    void deleteDidReceiveData(const QVariantList &items) override;
    void deleteDidFinishSuccessfully(RSyncDeleteController *controller) override;
    void deleteDidFailWithError(const QString &error, RSyncDeleteController *controller) override;
    void deleteDidCancel(RSyncDeleteController *controller) override;

    QString mRestoreDeviceId() const override;
    void deleteFilesFromCleanupTablesForFilePath(const QString &batchFilePath) override;
    void deleteFilesForRenamedmpc(const QString &itemPath) override;

private:
    QPointer<BackupViewController> mView;
};
