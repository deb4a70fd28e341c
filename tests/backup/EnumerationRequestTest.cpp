/*
 * Checks how the backup view asks the daemon to enumerate files, and how it strips the stored
 * dedup size list. A table of cases calls startEnumerationForFiles and compares the message the
 * daemon received, the steps recorded from the set table and the flags left on the view. A second
 * test makes the same call from a worker thread, where order and thread matter. The last one runs
 * deletePlistData on good, missing and unreadable lists. The account must be set up before a
 * request, because without active dedup nothing is sent.
 */
#include "SetEditingTestSupport.h"
#include "foundation/system/HCUtilityProcesses.h"

#include <QDir>
#include <QTemporaryDir>

#include <thread>

namespace {

// One call and its outcome. The fields down to statusOn are set before the call, the rest are
// expected after it. The defaults stand for a dedup account with its status on and no flag raised,
// so a case names only what differs.
struct EnumerationCase {
    const char *name;
    // An invalid value means no list was passed, which is not the same input as an empty list,
    // though both give a normal enumeration.
    QVariant list;
    bool enumNow = false;
    bool fromSetting = false;
    bool dedup = true;
    bool statusOn = true;
    // The data keys beyond Profile, UserName and BackupsetType; empty: nothing sent.
    QVariantMap sent = {};
    // Covers both the table's "Scanning..." step and the view's own in-progress flag, which must
    // agree.
    bool scanning = false;
    bool countsReset = false;
    bool fromSettingAfter = false;
};

// Builds a list of variants rather than a QStringList, so that it compares equal to the list read
// back from the daemon's message.
QVariantList strings(const QStringList &items)
{
    QVariantList list;
    for (const QString &item : items)
        list.append(item);
    return list;
}

} // namespace

// What each caller's list and flags make of the request, what reaches the
// daemon, and the flags the request leaves behind.
TEST_F(SetEditingTest, EnumerationRequestFollowsListFlagsAndAccount)
{
    const QVariant none;
    // A list holding just one of these words is a mark and not a path: it becomes a key of its own
    // in the request.
    const QVariant firstLogin = strings({"FirstTimeLogin"});
    const QVariant exclude = strings({"ExcludeSettings"});
    const QVariant adoption = strings({"NewBucketOrAdoption"});
    // With a second entry the same word loses its meaning, and the whole list is sent as paths.
    const QVariant twoStrings = strings({"FirstTimeLogin", "/Users/a"});
    const QVariant paths = strings({"/Users/a", "/Users/b c"});
    const QVariantMap normal{{"type", "NormalEnumeration"}};
    // Paths asked now are not sent themselves; this pair of keys takes their place. A request from
    // the settings carries the type without changeBackupSet.
    const QVariantMap now{{"type", "EnumerationNow"}, {"changeBackupSet", "yes"}};
    const QList<EnumerationCase> cases{
        {.name = "not deduplicated", .list = none, .enumNow = true, .dedup = false},
        {.name = "dedup status off", .list = paths, .statusOn = false},
        {.name = "no list", .list = none, .sent = normal, .scanning = true, .countsReset = true},
        {.name = "first sign-in", .list = firstLogin, .sent = merged(normal, {{"FirstTimeLogin", "yes"}}),
         .scanning = true, .countsReset = true},
        {.name = "two strings are paths", .list = twoStrings,
         .sent = {{"type", "fileEnumeration"}, {"fileEnumeration", twoStrings}}, .scanning = true},
        {.name = "paths", .list = paths, .sent = {{"type", "fileEnumeration"}, {"fileEnumeration", paths}},
         .scanning = true},
        {.name = "paths asked now", .list = paths, .enumNow = true, .sent = now, .scanning = true,
         .countsReset = true},
        {.name = "exclusions saved", .list = exclude, .enumNow = true, .fromSetting = true,
         .sent = {{"type", "EnumerationNow"}, {"ExcludeSettings", "1"}}},
        {.name = "settings scan now", .list = none, .enumNow = true, .fromSetting = true,
         .sent = {{"type", "EnumerationNow"}}, .scanning = true, .countsReset = true},
        {.name = "adoption", .list = adoption, .sent = merged(normal, {{"NewBucketOrAdoption", "1"}}),
         .scanning = true, .countsReset = true},
        {.name = "adoption asked now", .list = adoption, .enumNow = true,
         .sent = merged(now, {{"NewBucketOrAdoption", "1"}}), .scanning = true, .countsReset = true},
        {.name = "from a setting but not now keeps the setting flag", .list = none, .fromSetting = true,
         .sent = normal, .scanning = true, .countsReset = true, .fromSettingAfter = true},
        {.name = "empty list", .list = QVariantList{}, .sent = normal, .scanning = true, .countsReset = true},
    };
    for (const EnumerationCase &c : cases) {
        SCOPED_TRACE(c.name);
        setDedupAccount(c.dedup, c.statusOn);
        tableSteps.clear();
        // Cleared for each case, since a true left by the one before would hide a call that failed
        // to set it.
        editing->setIsBackupsetEnumerationInProgress(false);
        editing->setEnumNow(c.enumNow);
        editing->setIsCallFromSetting(c.fromSetting);
        editing->startEnumerationForFiles(c.list);
        const QList<QVariantMap> seen = enumerations();
        // A refused request must leave no trace: enumNow stays as it was, so the case without
        // dedup goes in with true and comes out with true.
        if (c.sent.isEmpty()) {
            EXPECT_TRUE(seen.isEmpty());
            EXPECT_TRUE(tableSteps.isEmpty());
            EXPECT_EQ(editing->enumNow(), c.enumNow);
            continue;
        }
        ASSERT_EQ(seen.size(), 1);
        // The whole map is compared, so a surplus key fails as well. For saved exclusions it holds
        // five keys: the three common ones, type and ExcludeSettings.
        const QVariantMap expected = merged({{"Profile", HCUtility::currentConsoleUserName()},
                                             {"UserName", User::sharedUser()->UserName()},
                                             {"BackupsetType", "Online"}},
                                            c.sent);
        EXPECT_EQ(seen.first(), expected);
        // A request that is sent uses enumNow up. The setting flag goes only along with it: raised
        // without enumNow, it survives the call.
        EXPECT_FALSE(editing->enumNow());
        EXPECT_EQ(editing->isCallFromSetting(), c.fromSettingAfter);
        EXPECT_EQ(tableSteps.contains("startScanning:Scanning..."), c.scanning);
        EXPECT_EQ(editing->isBackupsetEnumerationInProgress(), c.scanning);
        // Plain path lists scan without zeroing the totals, while saved exclusions neither scan
        // nor zero them.
        EXPECT_EQ(tableSteps.contains("totals:Total: 0 Files / 0.0 bytes"), c.countsReset) << tableSteps.join('|').toStdString();
        EXPECT_TRUE(editing->timerInfoButton()->isHidden());
    }
}

// The default selection asks from its worker: the requests reach the daemon
// in the order they were made, and the table is touched only on the main
// thread.
TEST_F(SetEditingTest, EnumerationRequestsFromAWorkerArriveInOrder)
{
    setDedupAccount(true);
    std::thread worker([this] {
        for (int i = 0; i < 5; ++i)
            editing->startEnumerationForFiles(strings({QStringLiteral("/Users/%1").arg(i)}));
    });
    // The main thread is blocked here, so a request that waited for it would never finish. The
    // table's steps, bound to the main thread, can run only after the join.
    worker.join();
    ASSERT_TRUE(waitForCondition([this] { return daemon.receivedOfType("Enumeration").size() == 5; }));
    const QList<QVariantMap> seen = enumerations();
    ASSERT_EQ(seen.size(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(seen[i].value("fileEnumeration").toList(), strings({QStringLiteral("/Users/%1").arg(i)}));
    EXPECT_FALSE(tableOffMainThread);
    // Five requests give five scanning steps; they are not merged into one.
    EXPECT_EQ(tableSteps.count("startScanning:Scanning..."), 5);
}

// The dedup size list keeps its paths and only their kinds: from disk for
// what exists, as stored for what is gone.
TEST_F(SetEditingTest, DeletePlistDataKeepsOnlyTheKindOfEachPath)
{
    QTemporaryDir disk;
    const QString folder = disk.path() + "/Documents";
    const QString file = disk.path() + "/notes.txt";
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile note(file);
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.close();
    const QString goneFile = disk.path() + "/gone.txt";
    const QString goneUnknown = disk.path() + "/unknown";
    // Stored kinds that disk contradicts, with sizes that must go.
    writeApplicationFile(ApplicationFile::DedupBackupsetSize,
                         QVariantMap{{folder, QVariantMap{{"IsFile", "1"}, {"size", 10}}},
                                     {file, QVariantMap{{"IsFile", "0"}, {"count", 3}}},
                                     {goneFile, QVariantMap{{"IsFile", "1"}, {"size", 7}}},
                                     {goneUnknown, QVariantMap{{"size", 7}}}});
    // The folder stored as "1" becomes "0" and the file stored as "0" becomes "1", because disk
    // wins. The missing gone.txt keeps its "1", and the missing path without a kind keeps an empty
    // entry.
    editing->deletePlistData();
    EXPECT_EQ(platform::PropertyList::readDictionary(applicationFile(ApplicationFile::DedupBackupsetSize)),
              (QVariantMap{{folder, QVariantMap{{"IsFile", "0"}}},
                           {file, QVariantMap{{"IsFile", "1"}}},
                           {goneFile, QVariantMap{{"IsFile", "1"}}},
                           {goneUnknown, QVariantMap{}}}));

    // A null array stands for no file at all, which isNull tells apart from content that cannot be
    // parsed.
    for (const QByteArray &content : {QByteArray(), QByteArray("not a property list")}) {
        SCOPED_TRACE(content.isNull() ? "no list" : "unreadable list");
        removeApplicationFile(ApplicationFile::DedupBackupsetSize);
        if (!content.isNull()) {
            QFile broken(applicationFile(ApplicationFile::DedupBackupsetSize));
            ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
            broken.write(content);
        }
        editing->deletePlistData();
        // Starts false, so the check below needs the read to report success: in both cases a
        // readable, empty list must be left behind.
        bool ok = false;
        EXPECT_TRUE(platform::PropertyList::readDictionary(applicationFile(ApplicationFile::DedupBackupsetSize), &ok)
                        .isEmpty());
        EXPECT_TRUE(ok);
    }
}
