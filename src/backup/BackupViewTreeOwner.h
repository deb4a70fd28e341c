#pragma once

#include "backupset/BackupSetOwner.h"

#include <QPointer>

class BackupViewController;

// The backup view as the owner of its two set trees (the online one and the
// network-drive one): the trees write the online set files and ask the view
// what a drop or a menu needs to know.
class BackupViewTreeOwner : public BackupSetOwner {
public:
    explicit BackupViewTreeOwner(BackupViewController *view);

    BackupSetOwnerKind ownerKind() const override { return BackupSetOwnerKind::OnlineBackupView; }
    void BackupSetSavedAtPath(const QString &path) override;
    void resetFDAControls() override;
    void setEnumNow(bool enumerate) override;
    bool isCDPOfDedup() const override;
    bool mBackupRunning() const override;
    bool isBackupsetEnumerationInProgress() const override;
    void startEnumerationForFiles(const QStringList &files) override;
    void seprateNetworkDriveData() override;

private:
    QPointer<BackupViewController> mView;
};
