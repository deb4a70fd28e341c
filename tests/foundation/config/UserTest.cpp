/*
 * Checks the one User object of the process: that it is shared and cannot be copied, what it holds
 * before anything is set, and that one thread can read the password while another replaces it.
 * Because setters change the shared object for good, its start values can be seen only in a fresh
 * process.
 */
#include "foundation/config/User.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

TEST(User, IsOneObjectForTheProcess)
{
    EXPECT_EQ(User::sharedUser(), User::sharedUser());
    static_assert(!std::is_copy_constructible_v<User>, "the account model is never copied");
}

TEST(User, StartsEmptyWithUnlimitedAccessOnly)
{
    // Each test runs in its own process, so this is the object as created.
    const User *user = User::sharedUser();
    for (const QString &text : {user->UserName(), user->Password(), user->Port(), user->ZarnServerIP(),
                                user->WebServerIP(), user->PrivateKey(), user->LoggedUserName(),
                                user->LoggedPassword(), user->mMPCName(), user->EncodedPwd(),
                                user->EncodedPrivKey(), user->Server1(), user->mAccountPlanType(),
                                user->WebServerAddress(), user->serverIP(), user->token()}) {
        EXPECT_TRUE(text.isNull());
    }
    // This is the one flag in the list that starts true.
    EXPECT_TRUE(user->mUnlimtedAccess());
    EXPECT_FALSE(user->isZarnUser());
    EXPECT_FALSE(user->isDefaultKey());
    EXPECT_FALSE(user->isBusinessUser());
    EXPECT_FALSE(user->mIsSubAccount());
    EXPECT_FALSE(user->isNewDBZarnUser());
    EXPECT_FALSE(user->keyChainUnlockEnabled());
}

TEST(User, GuardedTextsAreSeenWholeFromAnotherThread)
{
    User *user = User::sharedUser();
    const QString first(4096, QLatin1Char('a'));
    const QString second(4096, QLatin1Char('b'));
    // Set before the reader starts; otherwise its first reading could be null and count as mixed.
    user->setPassword(first);
    std::atomic<bool> mixed{false};
    QThread *reader = QThread::create([&] {
        for (int i = 0; i < 20000; ++i) {
            const QString seen = user->Password();
            if (seen != first && seen != second)
                mixed = true;
        }
    });
    reader->start();
    // Step 0 writes the second text and step 1 the first, so each write changes the value the
    // reader may be fetching.
    for (int i = 0; i < 20000; ++i)
        user->setPassword(i % 2 ? first : second);
    reader->wait();
    delete reader;
    EXPECT_FALSE(mixed);
}
