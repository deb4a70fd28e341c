#pragma once

// Shared set-up of the remote-operation controller tests: an account, the
// utility stand-in and a view that tells its device.

#include "TestEnvironment.h"
#include "ZarnStandIn.h"

#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "storage/operations/RemoteOperationView.h"

#include <QStringList>

enum class TestAccount { Standard, Dedup, NewDatabase };

inline void setUpTestAccount(TestAccount account)
{
    User *user = User::sharedUser();
    user->setUserName("Alice");
    user->setEncodedPwd("PWDENC");
    user->setEncodedPvtKey("KEYENC");
    user->setZarnServerIP("srv.example.com");
    user->setPort("--port=6000");
    user->setISDefaultKey(false);
    user->setIsNewDBZarnUser(account == TestAccount::NewDatabase);
    HCUtility::setUserTypeWithDedupState(account == TestAccount::Dedup);
    OVSupportFileManager::ovFileManager()->setOrvaneUserName("Alice");
}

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
