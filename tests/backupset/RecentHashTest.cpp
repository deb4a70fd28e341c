#include "backupset/RecentHash.h"

#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>

namespace {

using Hash = RecentHash<int, QString>;

// Each change between two look-ups of the same two keys: what is found
// afterwards is the hash's entry, never where a remembered entry used to be.
struct Change {
    const char *name;
    std::function<void(Hash &)> apply;
    const QString *firstAfter; // expected value of key 1, null when gone
    const QString *secondAfter;
};

const QString kOne = QStringLiteral("one");
const QString kTwo = QStringLiteral("two");
const QString kNew = QStringLiteral("new");

class RecentHashChanges : public testing::TestWithParam<Change> {};

TEST_P(RecentHashChanges, AChangeLeavesNoRememberedEntryBehind)
{
    Hash hash;
    hash.insert(1, kOne);
    hash.insert(2, kTwo);
    // Both remembered, in turn.
    ASSERT_EQ(*hash.find(1), kOne);
    ASSERT_EQ(*hash.find(2), kTwo);
    ASSERT_EQ(*hash.find(1), kOne);

    GetParam().apply(hash);

    for (const auto &[key, expected] : {std::pair{1, GetParam().firstAfter}, std::pair{2, GetParam().secondAfter}}) {
        const QString *found = hash.find(key);
        if (!expected) {
            EXPECT_EQ(found, nullptr) << "key " << key;
            EXPECT_FALSE(hash.contains(key));
            EXPECT_EQ(hash.value(key), QString());
        } else {
            ASSERT_NE(found, nullptr) << "key " << key;
            EXPECT_EQ(*found, *expected) << "key " << key;
            EXPECT_EQ(hash.value(key), *expected);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, RecentHashChanges,
    testing::Values(
        // Thousands of inserts grow the hash and move every entry.
        Change{"grown",
               [](Hash &hash) {
                   for (int key = 3; key < 5000; ++key)
                       hash.insert(key, QString::number(key));
               },
               &kOne, &kTwo},
        Change{"removed", [](Hash &hash) { hash.remove(1); }, nullptr, &kTwo},
        Change{"taken", [](Hash &hash) { EXPECT_EQ(hash.take(2), kTwo); }, &kOne, nullptr},
        Change{"cleared", [](Hash &hash) { hash.clear(); }, nullptr, nullptr},
        Change{"replaced", [](Hash &hash) { hash.insert(1, kNew); }, &kNew, &kTwo},
        Change{"written", [](Hash &hash) { hash[2] = kNew; }, &kOne, &kNew},
        // Removed, then the hash grown and the key entered again elsewhere.
        Change{"removed and entered again",
               [](Hash &hash) {
                   hash.remove(1);
                   for (int key = 3; key < 5000; ++key)
                       hash.insert(key, QString::number(key));
                   hash.insert(1, kNew);
               },
               &kNew, &kTwo}),
    [](const testing::TestParamInfo<Change> &info) {
        std::string name = info.param.name;
        for (char &c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(RecentHash, AValueChangedWhereItIsFoundIsSeenByTheNextLookUp)
{
    Hash hash;
    hash.insert(7, kOne);
    *hash.find(7) += QStringLiteral("!");
    EXPECT_EQ(*hash.find(7), QStringLiteral("one!"));
    EXPECT_EQ(hash.find(8), nullptr);
}

} // namespace
