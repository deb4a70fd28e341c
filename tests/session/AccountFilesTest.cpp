/*
 * Writes account files through AccountFiles, reads them back, and checks both the values and the
 * bytes on disk. AccountFiles finds its files through a lambda in the fixture that turns a file
 * number into a path, so a test and the class reach the same file by the same number. Many checks
 * go around the class, seeding a file or reading it back with PropertyList or as raw bytes, so
 * that an error in one direction cannot hide behind the same error in the other. Missing and
 * corrupt files are kept apart: where a reader returns an optional, a missing file gives an empty
 * value and a corrupt one gives no value.
 */
#include "ServiceTestFiles.h"
#include "TestEnvironment.h"

#include "foundation/config/ApplicationFile.h"
#include "platform/ArchivedObject.h"
#include "platform/PropertyList.h"
#include "session/AccountFiles.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// A file that cannot be opened gives an empty array, so a comparison with non-empty expected bytes
// fails instead of passing unnoticed.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed ASSERT_TRUE leaves only this helper. The calling test records the failure and goes on.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The QFile closes when it goes out of scope, which flushes the bytes before the code under
    // test opens the same path.
    file.write(bytes);
}

// Not a property list, not an archive: what a torn or foreign file holds.
const QByteArray kCorrupt = QByteArrayLiteral("<?xml version=\"1.0\"?><plist><dict><key>IsExp");

class AccountFilesTest : public ::testing::Test {
protected:
    // The account folder has to exist before a test writes into it, because QFile creates a file
    // but not its parent folder.
    void SetUp() override
    {
        ServiceTestFiles::prepareTraceFolder();
        ASSERT_TRUE(QDir().mkpath(folder()));
    }

    QString folder() const { return env.root() + QStringLiteral("/account"); }
    // Number 7, for example, gives "/account/file7" under the environment's root.
    QString file(int number) const { return folder() + QStringLiteral("/file") + QString::number(number); }

    TestEnvironment env;
    // The lambda captures this and builds the path from env when it is called. Since env is
    // declared first, it is constructed before files and destroyed after it; swapping the two
    // members would break that.
    AccountFiles files{[this](int number) { return file(number); }};
};

TEST_F(AccountFilesTest, EachFileReadsBackWhatWasWrittenInTheSameBytesAsBefore)
{
    // The ampersand is a character XML has to escape, so the second path also tests how such text
    // survives the round trip.
    const QStringList set = {QStringLiteral("/Users/a/Documents"), QStringLiteral("/Volumes/Drive/b & c")};
    const QVariantMap sizes = {{QStringLiteral("/Users/a/Documents"), QStringLiteral("4096")},
                               {QStringLiteral("/Volumes/Drive/b & c"), QStringLiteral("--")}};
    // One level deeper than the size list: each path maps to a dictionary of its own, and
    // writeList and readList have to carry both shapes.
    const QVariantMap dedup = {{QStringLiteral("/Users/a/Documents"), QVariantMap{{QStringLiteral("IsFile"), QStringLiteral("0")}}}};

    // QVariant hides whether a file holds a list or a map, so a single loop can write, read and
    // compare all the cases. The functions capture the test's locals by reference and must not
    // outlive it.
    struct Case {
        const char *name;
        int number;
        std::function<bool()> write;
        std::function<QVariant()> read;
        QVariant expected;
    };
    // A failed read becomes an empty value through value_or. The expected contents are all
    // non-empty, so such a read still fails the comparison.
    const QList<Case> cases = {
        {"set file", ApplicationFile::BackupsetPath,
         [&] { return files.writeSet(file(ApplicationFile::BackupsetPath), set); },
         [&] { return QVariant(files.readSet(file(ApplicationFile::BackupsetPath)).value_or(QStringList())); },
         QVariant(set)},
        {"size list", ApplicationFile::BackupsetSizePath,
         [&] { return files.writeList(file(ApplicationFile::BackupsetSizePath), sizes); },
         [&] { return QVariant(files.readList(file(ApplicationFile::BackupsetSizePath)).value_or(QVariantMap())); },
         QVariant(sizes)},
        {"dedup size list", ApplicationFile::DedupBackupsetSize,
         [&] { return files.writeList(file(ApplicationFile::DedupBackupsetSize), dedup); },
         [&] { return QVariant(files.readList(file(ApplicationFile::DedupBackupsetSize)).value_or(QVariantMap())); },
         QVariant(dedup)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.write());
        EXPECT_EQ(c.read(), c.expected);
        // The bytes the plain writer gives the same content: nothing the
        // daemon reads changes.
        const QVariant content = c.expected.metaType().id() == QMetaType::QStringList
                                     ? AccountFiles::setContent(c.expected.toStringList())
                                     : c.expected;
        // The set file holds what setContent makes of the list, while the two maps are written as
        // they stand. Because bytes are compared, a changed key order or layout fails here even
        // when the values read back equal.
        EXPECT_EQ(bytesOf(file(c.number)), platform::PropertyList::toData(content));
    }
}

// One update covers three outcomes: IsExpanded goes from NO to YES, the mapped drive flag is
// added, and Daemon keeps its 7 although the update never mentions it.
TEST_F(AccountFilesTest, ExpandFlagsKeepTheKeysTheyAreNotGiven)
{
    const QString path = file(ApplicationFile::ExpendCollapse);
    ASSERT_TRUE(platform::PropertyList::write(
        path, QVariantMap{{QStringLiteral("IsExpanded"), QStringLiteral("NO")}, {QStringLiteral("Daemon"), 7}}));

    ASSERT_TRUE(files.updateExpandFlags({{QStringLiteral("IsExpanded"), QStringLiteral("YES")},
                                         {QStringLiteral("IsMappedDriveSelectedForBackup"), QStringLiteral("NO")}}));

    const QVariantMap expected = {{QStringLiteral("IsExpanded"), QStringLiteral("YES")},
                                  {QStringLiteral("IsMappedDriveSelectedForBackup"), QStringLiteral("NO")},
                                  {QStringLiteral("Daemon"), 7}};
    EXPECT_EQ(files.expandFlags(), expected);
    // Reading the file without AccountFiles shows that the merged flags reached the disk and not
    // just the object's memory.
    EXPECT_EQ(platform::PropertyList::readDictionary(path), expected);
}

TEST_F(AccountFilesTest, LockDetailsAndScheduleArchiveAreReadAsWritten)
{
    ASSERT_TRUE(platform::PropertyList::write(file(ApplicationFile::lockDetailsPath),
                                              QVariantMap{{QStringLiteral("Default BackupSet"), true}}));
    // The extra parentheses are needed: the preprocessor splits macro arguments at commas inside
    // braces, but not at those inside parentheses.
    EXPECT_EQ(files.lockDetails(), (QVariantMap{{QStringLiteral("Default BackupSet"), true}}));

    platform::ArchivedObject item;
    item.className = QStringLiteral("OrvaneScheduleItem");
    item.fields.insert(QStringLiteral("username"), QStringLiteral("alice"));
    const QString archive = files.scheduleArchivePath();
    // The schedule path has to come from the same number lookup as the other files.
    EXPECT_EQ(archive, file(ApplicationFile::SchedulerSettingsFile));
    ASSERT_TRUE(files.writeScheduleArchive(archive, {QVariant::fromValue(item)}));
    const std::optional<QVariantList> read = files.readScheduleArchive(archive);
    ASSERT_TRUE(read.has_value());
    // An assertion, not an expectation, because first() must not be called on an empty list.
    ASSERT_EQ(read->size(), 1);
    // If the entry came back as another type, value() would give a default object without a
    // username, and the comparison would fail.
    EXPECT_EQ(read->first().value<platform::ArchivedObject>().fields.value(QStringLiteral("username")),
              QStringLiteral("alice"));
}

// The expected optionals hold an empty list or map. A reader that returned no value would not
// equal them, so a missing file counts as a successful read of nothing.
TEST_F(AccountFilesTest, MissingFilesGiveTheDefaults)
{
    EXPECT_EQ(files.readSet(file(ApplicationFile::BackupsetPath)), std::optional<QStringList>(QStringList()));
    EXPECT_EQ(files.readList(file(ApplicationFile::BackupsetSizePath)), std::optional<QVariantMap>(QVariantMap()));
    EXPECT_TRUE(files.expandFlags().isEmpty());
    EXPECT_TRUE(files.lockDetails().isEmpty());
    EXPECT_EQ(files.readScheduleArchive(files.scheduleArchivePath()), std::optional<QVariantList>(QVariantList()));

    // An update of missing flags starts from nothing.
    ASSERT_TRUE(files.updateExpandFlags({{QStringLiteral("IsExpanded"), QStringLiteral("YES")}}));
    EXPECT_EQ(files.expandFlags(), (QVariantMap{{QStringLiteral("IsExpanded"), QStringLiteral("YES")}}));
}

TEST_F(AccountFilesTest, CorruptFilesAreTracedAndLeftAsTheyAre)
{
    // Every file gets the same unreadable bytes before the first read, so the later comparison
    // with kCorrupt shows whether any call rewrote one.
    for (int number : {int(ApplicationFile::BackupsetPath), int(ApplicationFile::BackupsetSizePath),
                       int(ApplicationFile::ExpendCollapse), int(ApplicationFile::lockDetailsPath),
                       int(ApplicationFile::SchedulerSettingsFile)})
        writeBytes(file(number), kCorrupt);

    EXPECT_FALSE(files.readSet(file(ApplicationFile::BackupsetPath)).has_value());
    EXPECT_FALSE(files.readList(file(ApplicationFile::BackupsetSizePath)).has_value());
    // This reader returns a plain map, so its result looks the same for a missing and a corrupt
    // file; the trace checked below tells them apart.
    EXPECT_TRUE(files.lockDetails().isEmpty());
    EXPECT_FALSE(files.readScheduleArchive(files.scheduleArchivePath()).has_value());
    // An update reads the file first: it is not written over.
    EXPECT_TRUE(files.expandFlags().isEmpty());
    EXPECT_FALSE(files.updateExpandFlags({{QStringLiteral("IsExpanded"), QStringLiteral("YES")}}));

    for (int number : {int(ApplicationFile::BackupsetPath), int(ApplicationFile::BackupsetSizePath),
                       int(ApplicationFile::ExpendCollapse), int(ApplicationFile::lockDetailsPath),
                       int(ApplicationFile::SchedulerSettingsFile)}) {
        SCOPED_TRACE(number);
        EXPECT_EQ(bytesOf(file(number)), kCorrupt);
        // The path is followed directly by a semicolon, so the message for a file1 cannot be
        // satisfied by one for a file12.
        EXPECT_TRUE(ServiceTestFiles::appInterfaceTrace().contains(
            QStringLiteral("Could not read %1; left as it is").arg(file(number))));
    }
}

} // namespace
