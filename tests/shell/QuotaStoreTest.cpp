// The quota file, the level arithmetic and the file channel to the daemon:
// what ends up on disk.

#include "FakeSession.h"
#include "QuotaTestSupport.h"

#include "backup/BackupViewController.h"
#include "session/QuotaFigures.h"

#include <QFile>

#include <sys/stat.h>

namespace {

// The mask 07777 keeps the set-uid, set-gid and sticky bits next to the permissions, so an
// unexpected one makes a comparison fail too. A failed stat gives -1, which no real mode equals,
// so a missing file cannot pass for one with the expected mode.
int modeOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// A file that cannot be opened reads as empty, just as an empty file does, so a comparison means
// something only where content is known to exist.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The account's quota on its own: the real Quota of a session, signed in as
// the test account in a private root.
class QuotaFileTest : public ::testing::Test {
protected:
    void SetUp() override { setUpTestAccount(); }

    TestEnvironment env;
    FakeSession session;
    // Bound to a part of session, so it has to stay declared after it: members are initialised in
    // declaration order.
    Quota &quota = session.quota();
};

} // namespace

TEST_F(QuotaFileTest, QuotaFileHoldsScrambledFiguresAndKeepsOtherKeys)
{
    // The total starts as a plain 1.0 so that the update has an old value to replace, and Other is
    // a key the update does not name.
    writeQuotaFile({{QStringLiteral("Other"), QStringLiteral("kept")}, {QuotaFile::kTotal, 1.0}});
    // One figure comes as a number and one as text; both end up as text with six decimals, 1024.5
    // as 1024.500000, before scrambling.
    quota.updateQuotaDetails({{QuotaFile::kTotal, 5120.0}, {QuotaFile::kUsed, QStringLiteral("1024.5")}});
    const QString path = applicationFile(ApplicationFile::UserDetailsPath);
    const QVariantMap stored = platform::PropertyList::readDictionary(path);
    EXPECT_EQ(stored.value(QStringLiteral("Other")), QStringLiteral("kept"));
    EXPECT_NE(stored.value(QuotaFile::kTotal).toString(), QStringLiteral("5120.000000"));
    EXPECT_EQ(storedQuotaTexts(), (QStringList{QStringLiteral("5120.000000"), QStringLiteral("1024.500000")}));
    EXPECT_EQ(quota.getQuotaDetails().value(QuotaFile::kUsed).toDouble(), 1024.5);

    // A total of 0 is never written; a negative used size is stored as 0.
    const QByteArray before = contentOf(path);
    // The used size of 9 comes with a zero total, once as a number and once as text, and must not
    // be written either: the file's bytes are compared as a whole.
    quota.updateQuotaDetails({{QuotaFile::kTotal, 0}, {QuotaFile::kUsed, 9}});
    quota.updateQuotaDetails({{QuotaFile::kTotal, QStringLiteral("0.000000")}, {QuotaFile::kUsed, 9}});
    EXPECT_EQ(contentOf(path), before);
    quota.updateQuotaDetails({{QuotaFile::kTotal, QStringLiteral("10")}, {QuotaFile::kUsed, -3}});
    EXPECT_EQ(storedQuotaTexts(), (QStringList{QStringLiteral("10.000000"), QStringLiteral("0.000000")}));
}

TEST_F(QuotaFileTest, StoredFiguresAreReadAsNumbers)
{
    struct Case {
        const char *name;
        QByteArray file; // empty: no file
        QVariantMap content;
        double total;
        double used;
    };
    const QString scrambledUsed = TextExtensions::encryptedString(QStringLiteral("300.000000"));
    // A used size without a total gets a total of 5120, whereas no file or an unparsable one gives
    // 0 for both. A negative used size reads as 0, so -5 of 100 comes back as 0 of 100.
    const QList<Case> cases = {
        {"no file", {}, {}, 0, 0},
        {"not a property list", "garbage", {}, 0, 0},
        {"plain numbers", {}, {{QuotaFile::kTotal, 2048}, {QuotaFile::kUsed, 10.5}}, 2048, 10.5},
        {"only a used size", {}, {{QuotaFile::kUsed, scrambledUsed}}, 5120, 300},
        {"negative used size", {}, {{QuotaFile::kTotal, 100}, {QuotaFile::kUsed, -5}}, 100, 0},
    };
    const QString path = applicationFile(ApplicationFile::UserDetailsPath);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without a file, so nothing is left from the one before, and a case with
        // neither bytes nor content reads a missing file.
        QFile::remove(path);
        if (!c.file.isEmpty())
            ASSERT_TRUE(platform::AtomicFile::write(path, c.file));
        else if (!c.content.isEmpty())
            writeQuotaFile(c.content);
        const QVariantMap read = quota.getQuotaDetails();
        EXPECT_EQ(read.value(QuotaFile::kTotal).toDouble(), c.total);
        EXPECT_EQ(read.value(QuotaFile::kUsed).toDouble(), c.used);
    }
}

TEST_F(QuotaFileTest, SignInWithoutAUsedSizeKeepsTheStoredOne)
{
    const QVariantMap reply{{QuotaFile::kTotal, QStringLiteral("4096.000000")}, {QuotaFile::kUsed, QStringLiteral("0.000000")}};
    quota.updateQuotaDetailsForRsync(reply);
    EXPECT_EQ(storedQuotaTexts(), (QStringList{QStringLiteral("4096.000000"), QStringLiteral("0.000000")}));

    // Now 300 is stored. The reply's zero used size must not overwrite it, while its total does
    // replace 100, which leaves 300 of 4096.
    quota.updateQuotaDetails({{QuotaFile::kTotal, 100.0}, {QuotaFile::kUsed, 300.0}});
    quota.updateQuotaDetailsForRsync(reply);
    EXPECT_EQ(storedQuotaTexts(), (QStringList{QStringLiteral("4096.000000"), QStringLiteral("300.000000")}));
}

TEST(QuotaFigures, LevelsNeverConvertAQuotientThatIsNotANumber)
{
    struct Case {
        double used;
        double total;
        long level;
    };
    // The level is the whole part of used / total * 100: 1024 of 5120 gives 20, and 199.99 of 200
    // gives 99.995, cut to 99 rather than rounded to 100. The quotient 0 / 0 is NaN and has to
    // give 0, 1 of 0 gives 100, and 1e300 / 1e-300 overflows to infinity and is capped at
    // 1000000000. Converting NaN or infinity to an integer is undefined in C++, so these need
    // answers of their own.
    const QList<Case> cases = {
        {0, 0, 0},         {1, 0, 100},       {1024, 5120, 20}, {5632, 5120, 110},
        {6144, 5120, 120}, {1e300, 1e-300, 1000000000}, {199.99, 200, 99},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.used << " of " << c.total);
        EXPECT_EQ(QuotaFigures::percentage(c.used, c.total), c.level);
    }
    EXPECT_EQ(QuotaFigures::lfText(5120), QStringLiteral("5120.000000"));
}

// The request file written by the real main controller; the backup set comes
// from the backup view's set file.
class FileChannelTest : public ::testing::Test {
protected:
    void SetUp() override { setUpTestAccount(); }
    QVariantMap requests() { return platform::PropertyList::readDictionary(applicationFile(ApplicationFile::BGFilePath)); }
    // A backup view whose set file holds the one folder.
    BackupViewController *backupViewWithSet()
    {
        const QString setFile = env.root() + QStringLiteral("/backupset.plist");
        // EXPECT rather than ASSERT, because the fatal form returns without a value and does not
        // compile in a function that returns a pointer.
        EXPECT_TRUE(platform::PropertyList::write(setFile, QVariantList{QStringLiteral("/Users/alice/Documents")}));
        auto *view = new BackupViewController;
        view->setMBackupSetFilePath(setFile);
        return view;
    }

    TestEnvironment env;
    OVMainController main;
};

TEST_F(FileChannelTest, FirstRequestOfAnAccountWinsUntilTheDaemonTakesIt)
{
    main.setMBackupViewController(backupViewWithSet());
    main.notifyDaemonWithOpCodeForbackupset(QStringLiteral("bckp"));
    EXPECT_EQ(requests(), (QVariantMap{{QStringLiteral("Users"), QVariantList{QStringLiteral("Alice")}},
                                       {QStringLiteral("Alice"),
                                        QVariantMap{{QStringLiteral("OpCode"), QStringLiteral("bckp")},
                                                    {QStringLiteral("backupset"),
                                                     QVariantList{QStringLiteral("/Users/alice/Documents")}}}}}));
    // Read by the daemon, a member of the shared group like every user.
    EXPECT_EQ(modeOf(applicationFile(ApplicationFile::BGFilePath)), 0660);

    // Another account's pending request stays; the daemon took Alice's.
    platform::PropertyList::write(applicationFile(ApplicationFile::BGFilePath),
                                  QVariantMap{{QStringLiteral("Users"), QVariantList{QStringLiteral("Bob")}}});
    // Alice's quta request adds only her name after Bob's, with no entry of her own. As she is
    // then listed, the bckp request that follows is dropped, so neither its code nor /x shows up.
    main.notifyDaemonWithOpCodeForbackupset(QStringLiteral("quta"));
    main.notifyDaemonWithOpCodeForbackupset(QStringLiteral("bckp"), QVariantList{QStringLiteral("/x")});
    EXPECT_EQ(requests(),
              (QVariantMap{{QStringLiteral("Users"), QVariantList{QStringLiteral("Bob"), QStringLiteral("Alice")}}}));
}

TEST_F(FileChannelTest, GivenSetAndUnreadableFile)
{
    // Bytes that are no property list must not block a request: the file is written anew with
    // Alice's entry, and the set passed as an argument is used.
    ASSERT_TRUE(platform::AtomicFile::write(applicationFile(ApplicationFile::BGFilePath), "not a list"));
    main.notifyDaemonWithOpCodeForbackupset(QStringLiteral("dscn"), QVariantList{QStringLiteral("/a")});
    EXPECT_EQ(requests().value(QStringLiteral("Alice")).toMap().value(QStringLiteral("backupset")),
              QVariantList{QStringLiteral("/a")});
    // Without a backup view the set is empty.
    QFile::remove(applicationFile(ApplicationFile::BGFilePath));
    main.notifyDaemonWithOpCodeForbackupset(QStringLiteral("bckp"));
    EXPECT_EQ(requests().value(QStringLiteral("Alice")).toMap().value(QStringLiteral("backupset")), QVariantList());
}

TEST_F(FileChannelTest, ListingDatabaseDetailsChangeOnlyWhenTheFileExists)
{
    const QString path = applicationFile(ApplicationFile::LDBDetailsFilePath);
    Quota::setLDBDetailForKey(false, QStringLiteral("Is listing done for recalculate"));
    EXPECT_FALSE(QFileInfo::exists(path));

    ASSERT_TRUE(platform::PropertyList::write(path, QVariantMap{{QStringLiteral("password"), QStringLiteral("scrambled")}},
                                              platform::PlistFormat::Xml, platform::FileAccess::Secret));
    // The new key joins the stored ones, so the password survives the rewrite, and the file's mode
    // has to survive it as well.
    Quota::setLDBDetailForKey(true, QStringLiteral("Is listing done for recalculate"));
    EXPECT_EQ(platform::PropertyList::readDictionary(path),
              (QVariantMap{{QStringLiteral("password"), QStringLiteral("scrambled")},
                           {QStringLiteral("Is listing done for recalculate"), true}}));
    EXPECT_EQ(Quota::ldbDetailForKey(QStringLiteral("Is listing done for recalculate")), QVariant(true));
    // It holds a scrambled password: it stays private.
    EXPECT_EQ(modeOf(path), 0600);
}
