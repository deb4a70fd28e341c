#pragma once

// Shared set-up of the remote-operation controller tests: an account, the
// utility stand-in and a view that tells its device.

#include "TestAccount.h"
#include "TestEnvironment.h"
#include "ZarnStandIn.h"

#include "foundation/config/OVSupportFileManager.h"
#include "storage/operations/RemoteOperationView.h"

#include <QStringList>

// A view with a device; records the optional calls it receives.
class TestRemoteView : public RemoteOperationView {
public:
    QString mRestoreDeviceId() const override { return deviceId; }
    void shouldAddFolderToDelete(const QString &folder) override { viewCalls << "shouldAdd " + folder; }
    void setMIsDBConnectionFailed(bool failed) override
    {
        viewCalls << QStringLiteral("dbFailed %1").arg(failed);
    }
    void addMListOfFolderDeleteResult(const QString &folder) override { viewCalls << "addFolder " + folder; }
    void deleteFilesFromCleanupTablesForFilePath(const QString &path) override { cleanedBatches << path; }
    void deleteFilesForRenamedmpc(const QString &item) override { viewCalls << "renamedmpc " + item; }

    QString deviceId;
    QStringList viewCalls;
    QStringList cleanedBatches;
};
