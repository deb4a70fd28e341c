/*
 * Checks how a key becomes text through the dictionary that TestEnvironment supplies: a key that
 * is there gives its value, an absent one gives itself, and the account type can redirect a key to
 * another. Each test edits the dictionary between lookups and expects the next lookup to show the
 * change.
 */
#include "TestEnvironment.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"

#include <QFile>

#include <gtest/gtest.h>

TEST(HCLocalizedString, NullKeyGivesEmptyTextAndMissingKeyGivesItself)
{
    TestEnvironment env;
    env.removeKey(QStringLiteral("OK"));
    EXPECT_TRUE(HCLocalizedString(QString()).isEmpty());
    // QString tells empty from null, and the null key must come back as empty, non-null text.
    EXPECT_FALSE(HCLocalizedString(QString()).isNull());
    EXPECT_EQ(HCLocalizedString(QStringLiteral("OK")), QStringLiteral("OK"));
    env.setKey(QStringLiteral("OK"), QStringLiteral("Okay"));
    EXPECT_EQ(HCLocalizedString(QStringLiteral("OK")), QStringLiteral("Okay"));
}

TEST(HCLocalizedString, UtilityPathFollowsTheAccountType)
{
    TestEnvironment env;
    env.setKey(QStringLiteral("ExecuterPathZarn"), QStringLiteral("/opt/zarn"));
    env.setKey(QStringLiteral("ExecuterPathDedupZarn"), QStringLiteral("/opt/zarn-dedup"));
    EXPECT_EQ(HCLocalizedString(QStringLiteral("ExecuterPathZarn")), QStringLiteral("/opt/zarn"));
    HCUtility::setUserTypeWithDedupState(true);
    EXPECT_EQ(HCLocalizedString(QStringLiteral("ExecuterPathZarn")), QStringLiteral("/opt/zarn-dedup"));
    // With this entry gone the result is the redirected key's name, not the name asked for, so the
    // redirect comes before the lookup.
    env.removeKey(QStringLiteral("ExecuterPathDedupZarn"));
    EXPECT_EQ(HCLocalizedString(QStringLiteral("ExecuterPathZarn")), QStringLiteral("ExecuterPathDedupZarn"));
    HCUtility::setUserTypeWithDedupState(false);
}

TEST(HCLocalizedString, MissingDictionaryIsRetriedOnTheNextLookup)
{
    TestEnvironment env;
    QFile::remove(env.resourcesDir() + QStringLiteral("/Localizable.plist"));
    // Without the reload, entries read before the removal could still answer.
    HCLocalizedStringReload();
    EXPECT_EQ(HCLocalizedString(QStringLiteral("ApplicationName")), QStringLiteral("ApplicationName"));
    env.setKey(QStringLiteral("ApplicationName"), QStringLiteral("Orvane"));
    EXPECT_EQ(HCLocalizedString(QStringLiteral("ApplicationName")), QStringLiteral("Orvane"));
}
