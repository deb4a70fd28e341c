/*
 * Fills the shared user object, the account type and the file manager with one fixed account, so
 * that code reading any of them sees the same user.
 */
#include "TestAccount.h"

#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"

void setUpTestAccount(TestAccount account)
{
    User *user = User::sharedUser();
    user->setUserName(QStringLiteral("Alice"));
    user->setEncodedPwd(QStringLiteral("PWDENC"));
    user->setEncodedPvtKey(QStringLiteral("KEYENC"));
    user->setZarnServerIP(QStringLiteral("srv.example.com"));
    user->setServerIP(QStringLiteral("10.1.2.3"));
    user->setPort(QStringLiteral("--port=6000"));
    user->setISDefaultKey(false);
    // Both type flags are set on every call, so a later call fully replaces the earlier type;
    // Standard leaves both false.
    user->setIsNewDBZarnUser(account == TestAccount::NewDatabase);
    HCUtility::setUserTypeWithDedupState(account == TestAccount::Dedup);
    OVSupportFileManager::ovFileManager()->setOrvaneUserName(QStringLiteral("Alice"));
}
