/*
 * Checks the HCUtility helpers that turn server output, file names, addresses and dates into
 * values the program can use. Listing text goes into a parser, comes back as QVariantMap records
 * or filled out-parameters, and is read here through field(). Some parsers also remember what they
 * saw, so the isRemoteDirectory() and remoteFileSize() checks have to come after the parse that
 * feeds them. Tests that depend on the time zone, a fixed clock or files on disk use UtcFixture,
 * which sets up that state and undoes it afterwards; the others run as plain tests.
 */
#include "TestEnvironment.h"

#include "foundation/system/HCUtilityParsers.h"
#include "foundation/log/LogLines.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "platform/PropertyList.h"

#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <ctime>

namespace {

// Dates in these tests are read against UTC as the local zone.
class UtcFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        mOldZone = qgetenv("TZ");
        // The C library keeps its own copy of the zone, so tzset() has to follow the change to TZ
        // before a local time is converted.
        qputenv("TZ", "UTC");
        ::tzset();
    }
    void TearDown() override
    {
        qputenv("TZ", mOldZone);
        ::tzset();
        // Drops the fixed clock that DatesAndTimes installs; it would otherwise stay in force for
        // later tests in the same process.
        LogLines::setClock({});
    }

    // As a member it is built before SetUp() and destroyed after TearDown(), so each test gets its
    // own environment.
    TestEnvironment env;

private:
    QByteArray mOldZone;
};

// A missing key and an empty value both come back as an empty string, so comparing with "" does
// not prove that the key is there.
QString field(const QVariantMap &record, const char *key)
{
    return record.value(QString::fromLatin1(key)).toString();
}

} // namespace

TEST(HCUtilityParsers, StringTests)
{
    // An empty key counts as not contained, unlike QString::contains(), which finds the empty
    // string everywhere.
    EXPECT_FALSE(HCUtility::isStringContainsKeyString(QStringLiteral("abc"), QStringLiteral("")));
    EXPECT_FALSE(HCUtility::isStringContainsKeyString(QString(), QStringLiteral("a")));
    EXPECT_TRUE(HCUtility::isStringContainsKeyString(QStringLiteral("Error: x"), QStringLiteral("Error")));
    EXPECT_FALSE(HCUtility::isStringContainsKeyString(QStringLiteral("error: x"), QStringLiteral("Error")));
    EXPECT_TRUE(HCUtility::isStringContainsKeyStringCaseInsesitive(QStringLiteral("error: x"), QStringLiteral("ERROR")));
    // The pattern ignores case and must cover the whole string: "*.TMP" fits "a.tmp" but not
    // "a.tmp.x".
    EXPECT_TRUE(HCUtility::isStringMatchesPattern(QStringLiteral("a.tmp"), QStringLiteral("*.TMP")));
    EXPECT_FALSE(HCUtility::isStringMatchesPattern(QStringLiteral("a.tmp.x"), QStringLiteral("*.TMP")));
    // The last argument turns case sensitivity on. Either way the full strings are compared, so
    // "ab" does not equal "abc".
    EXPECT_TRUE(HCUtility::CompareStringWithStringCaseSensitive(QStringLiteral("Abc"), QStringLiteral("abc"), false));
    EXPECT_FALSE(HCUtility::CompareStringWithStringCaseSensitive(QStringLiteral("Abc"), QStringLiteral("abc"), true));
    EXPECT_TRUE(HCUtility::CompareStringWithStringCaseSensitive(QStringLiteral(""), QStringLiteral(""), true));
    EXPECT_FALSE(HCUtility::CompareStringWithStringCaseSensitive(QStringLiteral("ab"), QStringLiteral("abc"), false));
    // The result is a zero-based index, so 0 is a hit at the start and only -1 means absent.
    EXPECT_EQ(HCUtility::LocateCharecterInChar(QStringLiteral("[abc"), QLatin1Char('[')), 0);
    EXPECT_EQ(HCUtility::LocateCharecterInChar(QStringLiteral("abc"), QLatin1Char('[')), -1);
    EXPECT_EQ(HCUtility::LocateCharecterInChar(QStringLiteral(""), QLatin1Char('[')), -1);
}

TEST_F(UtcFixture, LegacyListingReply)
{
    // Records are parted by "||" and fields by "|": path, size, date and octal mode. Of the eight
    // records, filelist.ldb and index.idxlist are left out by name, and "bad" (three fields) and
    // "nothing" (one) for lack of fields, which leaves four.
    const QString reply = QStringLiteral(
        "x//docs|12|Mon Jan 02 10:00:00 2023|40755||y//a.txt|5|Mon Jan 02 10:00:00 2023|100644"
        "||z//filelist.ldb|1|Mon Jan 02 10:00:00 2023|100644||z//index.idxlist|1|Mon Jan 02 10:00:00 2023|100644"
        "||z//.hidden|1|Mon Jul 03 10:00:00 2023|100644||z//bad|1|2||nothing||z//late.txt|9|not a time|100644||");
    const QList<QVariantMap> records = HCUtility::parseOutput(reply);
    ASSERT_EQ(records.size(), 4);
    EXPECT_EQ(field(records[0], "FileName"), QStringLiteral("docs"));
    // The type comes from the mode: 40755 is a directory and gives "D", 100644 a regular file and
    // gives "F".
    EXPECT_EQ(field(records[0], "FileType"), QStringLiteral("D"));
    EXPECT_EQ(field(records[0], "FileSize"), QStringLiteral("12"));
    // The server's time is taken as Pacific time and shown in the local zone. In January that is
    // UTC-8, so 10:00 becomes 18:00 under the fixture's UTC; in July it is UTC-7 and gives 17:00.
    EXPECT_EQ(field(records[0], "FileModificationDate"), QStringLiteral("2023/01/02 18:00:00"));
    EXPECT_EQ(field(records[1], "FileName"), QStringLiteral("a.txt"));
    EXPECT_EQ(field(records[1], "FileType"), QStringLiteral("F"));
    // Summer time in the Pacific zone.
    EXPECT_EQ(field(records[2], "FileName"), QStringLiteral(".hidden"));
    EXPECT_EQ(field(records[2], "FileModificationDate"), QStringLiteral("2023/07/03 17:00:00"));
    EXPECT_EQ(field(records[3], "FileName"), QStringLiteral("late.txt"));
    // An unreadable date empties only the date field; the record itself is kept.
    EXPECT_EQ(field(records[3], "FileModificationDate"), QStringLiteral(""));

    // The user's settings hide hidden items.
    User::sharedUser()->setUserName(QStringLiteral("anna"));
    // An entry for the user with no settings in it is enough to hide such items, so the same reply
    // now loses .hidden and gives three records instead of four.
    platform::PropertyList::write(OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::AppDefaultSettings),
                                  QVariantMap{{QStringLiteral("anna"), QVariantMap{}}});
    EXPECT_EQ(HCUtility::parseOutput(reply).size(), 3);
    // The user object is shared by the whole process, so the name is cleared to keep later tests
    // from picking up these settings.
    User::sharedUser()->setUserName(QString());
}

TEST_F(UtcFixture, OlderParsersAndChecklists)
{
    // Each line reads [type][size][version][date][path][tail. The path may itself hold a "]", as
    // "a]b.txt" does, because only "][" parts the fields. The dot file, the unknown type "x" and
    // the line that ends before a path are skipped, so two of five lines remain.
    const QList<QVariantMap> files = HCUtility::collectZarnServerFilesInFile(
        QStringLiteral("/"), QStringLiteral("[d][0][v1][2023-01-02][docs][tail\n"
                                            "[-][42][v2][2023-01-03][a]b.txt][tail\n"
                                            "[-][1][v][t][.hidden][tail\n"
                                            "[x][1][v][t][skip][tail\n"
                                            "[-][1][v][t]\n"));
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(field(files[0], "filePath"), QStringLiteral("docs"));
    EXPECT_EQ(field(files[1], "filePath"), QStringLiteral("a]b.txt"));
    EXPECT_EQ(field(files[1], "Version"), QStringLiteral("v2"));
    // These lookups use what the parse above remembered, under the listed folder joined with the
    // name: "/" and "docs" give "/docs".
    EXPECT_TRUE(HCUtility::isRemoteDirectory(QStringLiteral("/docs")));
    EXPECT_FALSE(HCUtility::isRemoteDirectory(QStringLiteral("/a]b.txt")));
    EXPECT_EQ(HCUtility::remoteFileSize(QStringLiteral("/a]b.txt")), QStringLiteral("42"));

    // version1 starts with a marker text so that the check below can tell "left alone" from "set
    // to empty".
    QString size, path, date, version1 = QStringLiteral("untouched"), permission, version2;
    // With the last argument true the line has the longer layout: version third, date fourth and
    // path sixth. The version goes to version2, and version1 is not written.
    HCUtility::parsedEntriesForOutputInfoSearchFileSizeFilePathFileModifiedDateVersion1FilePermissionVersion2ForZarnUser(
        QStringLiteral("[-rw][10][v9][2023][x][/dir/f]g][tail"), &size, &path, &date, &version1, &permission, &version2,
        true);
    EXPECT_EQ(size, QStringLiteral("10"));
    EXPECT_EQ(path, QStringLiteral("/dir/f]g"));
    EXPECT_EQ(version2, QStringLiteral("v9"));
    EXPECT_EQ(version1, QStringLiteral("untouched"));
    // This parse remembers sizes too, here under the path exactly as it stands in the line.
    EXPECT_EQ(HCUtility::remoteFileSize(QStringLiteral("/dir/f]g")), QStringLiteral("10"));
    // With false the layout is shorter, with the date third and the path fourth. It carries no
    // version, and null is passed for both version pointers.
    HCUtility::parsedEntriesForOutputInfoSearchFileSizeFilePathFileModifiedDateVersion1FilePermissionVersion2ForZarnUser(
        QStringLiteral("[-rw][11][2024][/p][tail"), &size, &path, &date, nullptr, &permission, nullptr, false);
    EXPECT_EQ(date, QStringLiteral("2024"));
    EXPECT_EQ(path, QStringLiteral("/p"));

    // Fields are split at runs of blanks and the path is what follows the fourth one, joined again
    // with single blanks. The three blanks in "my   file.txt" therefore come back as one.
    HCUtility::parsedEntriesForInfoFileSizeFilePath(QStringLiteral("-rw  77 x  y  my   file.txt"), &size, &path);
    EXPECT_EQ(size, QStringLiteral("77"));
    EXPECT_EQ(path, QStringLiteral("my file.txt"));

    QString failed;
    // Cutting at "][" gives "[E]", "x", "[/bad/file", "y" and "z]". The third piece is the path,
    // and its own leading bracket stays.
    HCUtility::parseErrorForVerificationFailedFile(QStringLiteral("[E]][x][[/bad/file][y][z]"), &failed);
    EXPECT_EQ(failed, QStringLiteral("[/bad/file"));

    // The list is filtered in place. A ";" or "=" in a path, or a "." or ".." step, is enough to
    // drop it, so only "/ok" survives.
    QStringList paths = {QStringLiteral("/ok"), QStringLiteral("/a;b"), QStringLiteral("/a=b"),
                         QStringLiteral("/../x"), QStringLiteral("./x")};
    HCUtility::filterUndeletableFiles(paths);
    EXPECT_EQ(paths, QStringList{QStringLiteral("/ok")});

    const QString linesFile = env.root() + QStringLiteral("/lines.plist");
    // Five lines give three records: the dot file and the line too short for the layout are
    // skipped, while the quoted BackUp_ name is accepted without any permissions or size.
    platform::PropertyList::write(linesFile, QVariantList{
        // rsync's "%s %11s %s %s" list layout.
        QString::asprintf("%s %11s %s %s", "drwxr-xr-x", "4096", "2023/01/02 10:00:00", "folder"),
        QString::asprintf("%s %11s %s %s", "-rw-r--r--", "123", "2023/01/02 10:00:00", "file.txt"),
        QString::asprintf("%s %11s %s %s", "-rw-r--r--", "123", "2023/01/02 10:00:00", ".dot"),
        QStringLiteral("short"),
        QStringLiteral("x \"/BackUp_nightly.2\" y"),
    });
    const QList<QVariantMap> rsync = HCUtility::collectServerFilesInFileIsSnapshotEnabled(QStringLiteral("/top"), linesFile, true);
    ASSERT_EQ(rsync.size(), 3);
    EXPECT_EQ(field(rsync[0], "filePath"), QStringLiteral("folder"));
    EXPECT_EQ(field(rsync[1], "fileSize"), QStringLiteral("123"));
    EXPECT_EQ(field(rsync[1], "fileModificationDate"), QStringLiteral("2023/01/02 10:00:00"));
    EXPECT_EQ(field(rsync[2], "filePath"), QStringLiteral("BackUp_nightly.2"));
    EXPECT_TRUE(HCUtility::isRemoteDirectory(QStringLiteral("/top/folder")));
    // The snapshot line has no leading "d", yet its name is remembered as a directory below
    // "/top".
    EXPECT_TRUE(HCUtility::isRemoteDirectory(QStringLiteral("/top/BackUp_nightly.2")));
    // None of the parses above gives serverFiles() a value, although they do fill the directory
    // and size lookups.
    EXPECT_FALSE(HCUtility::serverFiles().has_value());
}

TEST(HCUtilityParsers, SnapshotsAndEmailAddresses)
{
    EXPECT_EQ(HCUtility::snapshotVersion(QStringLiteral("/Users/x")), QStringLiteral(""));
    EXPECT_EQ(HCUtility::snapshotVersion(QStringLiteral("BackUp_nightly.3")), QStringLiteral("3"));
    // The first element is the snapshot version followed by the path below the snapshot folder,
    // the second that path alone. For a path outside a snapshot the first is empty and the second
    // is the whole path.
    EXPECT_EQ(HCUtility::parentFolderAndFilePath(QStringLiteral("/Users/x")),
              (QStringList{QStringLiteral(""), QStringLiteral("/Users/x")}));
    EXPECT_EQ(HCUtility::parentFolderAndFilePath(QStringLiteral("/BackUp_nightly.3/Users/x")),
              (QStringList{QStringLiteral("3/Users/x"), QStringLiteral("/Users/x")}));

    QList<QVariantMap> records;
    for (const char *name : {"a", "b_MAC", "BackUp_nightly.1", "c", "d_MAC", "BackUp_nightly.2"})
        records.append({{QStringLiteral("filePath"), QString::fromLatin1(name)}});
    // moveSnapshotFoldersToTop() reorders its argument, so it gets a copy and the second sort
    // still starts from the original order.
    QList<QVariantMap> moved = records;
    HCUtility::moveSnapshotFoldersToTop(moved);
    QStringList order;
    for (const QVariantMap &r : moved)
        order.append(field(r, "filePath"));
    // Snapshot folders come first, then names ending in _MAC, then the rest; within each group the
    // original order holds.
    EXPECT_EQ(order.join(QLatin1Char(',')), QStringLiteral("BackUp_nightly.1,BackUp_nightly.2,b_MAC,d_MAC,a,c"));
    order.clear();
    for (const QVariantMap &r : HCUtility::sortMacFoldersInSnapshots(records))
        order.append(field(r, "filePath"));
    // This sort lifts only the _MAC names. Snapshot folders stay among the others, where they
    // stood.
    EXPECT_EQ(order.join(QLatin1Char(',')), QStringLiteral("b_MAC,d_MAC,a,BackUp_nightly.1,c,BackUp_nightly.2"));

    // isEmailID() is the loose test: one "@" and a domain with a dot that is not its first
    // character. The part before the "@" may be empty.
    const std::pair<const char *, bool> emails[] = {
        {"anna@example.com", true}, {"@example.com", true}, {"anna@example", false},
        {"anna@.example.com", false}, {"a@b@c.com", false}, {"", false}};
    for (const auto &[text, valid] : emails)
        EXPECT_EQ(HCUtility::isEmailID(QString::fromLatin1(text)), valid) << text;
    EXPECT_TRUE(HCUtility::isValidEmailID(QStringLiteral("an_na-1.x@example.com")));
    EXPECT_FALSE(HCUtility::isValidEmailID(QStringLiteral("an na@example.com")));
    EXPECT_EQ(HCUtility::getZarnOutFileName(QStringLiteral("saved to /Users/x/report.txt ok")),
              QStringLiteral("/Users/x/report.txt"));
    EXPECT_EQ(HCUtility::getZarnOutFileName(QStringLiteral("none")), QStringLiteral(""));
}

TEST_F(UtcFixture, DatesAndTimes)
{
    // A single-digit month, day and hour, together with an evening time, show the zero padding,
    // the month-first order and the 12-hour display.
    LogLines::setClock([] { return QDateTime(QDate(2024, 3, 4), QTime(21, 5, 7)); });
    EXPECT_EQ(HCUtility::getLogTime(), QStringLiteral("03-04-2024-21-05-07"));
    EXPECT_EQ(HCUtility::getSessionLogTime(), QStringLiteral("03-04-2024 21:05:07"));
    EXPECT_EQ(HCUtility::getSessionLogDisplayTime(), QStringLiteral("Mar 04, 2024 09:05:07 PM"));

    EXPECT_EQ(HCUtility::timeDisplayFormatHourMinuteSeconds(1, 5, 30), QStringLiteral("01:05:30"));
    // Values are padded to two places but not range checked, so -1 is printed as given.
    EXPECT_EQ(HCUtility::timeDisplayFormatHourMinuteSeconds(12, 0, -1), QStringLiteral("12:00:-1"));

    // Hours are not folded into days: four days and four hours give 4 * 24 + 4 = 100. A zero or
    // negative span and an unreadable date all give the dashes.
    const struct {
        const char *start;
        const char *end;
        const char *duration;
    } durations[] = {
        {"01-01-2024 10:00:00", "01-01-2024 11:01:05", "01:01:05"},
        {"01-01-2024 10:00:00", "01-01-2024 10:00:00", "--:--:--"},
        {"01-01-2024 10:00:00", "01-01-2024 09:00:00", "--:--:--"},
        {"01-01-2024 00:00:00", "01-05-2024 04:00:00", "100:00:00"},
        {"garbage", "01-01-2024 10:00:00", "--:--:--"},
    };
    for (const auto &d : durations)
        EXPECT_EQ(HCUtility::getSessionDurationWithStartDateAndEndDate(QString::fromLatin1(d.start), QString::fromLatin1(d.end)),
                  QString::fromLatin1(d.duration))
            << d.start;

    // The result counts microseconds, so one second after the epoch is 1000000. It is read as
    // local time, which the fixture makes UTC.
    EXPECT_EQ(HCUtility::convertDateFormatToUnix(QStringLiteral("01-01-1970 00:00:01")), QStringLiteral("1000000"));
    EXPECT_EQ(HCUtility::convertDateFormatToUnix(QStringLiteral("13-45-1970")), QStringLiteral("0"));
    // Null input gives a null string, which callers can tell from the "0" of an unreadable date.
    EXPECT_TRUE(HCUtility::convertDateFormatToUnix(QString()).isNull());

    const auto date = HCUtility::dateFromString(QStringLiteral("2024-02-03 04:05:06"));
    ASSERT_TRUE(date.has_value());
    EXPECT_EQ(*date, QDateTime(QDate(2024, 2, 3), QTime(4, 5, 6)));
    // The time part is required; a bare date gives no value rather than midnight.
    EXPECT_FALSE(HCUtility::dateFromString(QStringLiteral("2024-02-03")).has_value());
    EXPECT_EQ(HCUtility::serverDateFromString(QStringLiteral("2024-02-03T04:05:06Z"))->toUTC(),
              QDateTime(QDate(2024, 2, 3), QTime(4, 5, 6), QTimeZone::utc()));

    const QString file = env.root() + QStringLiteral("/f");
    QFile touch(file);
    ASSERT_TRUE(touch.open(QIODevice::WriteOnly));
    touch.close();
    // setFileTime() needs an open file, so the new file is opened again just to set its date.
    ASSERT_TRUE(touch.open(QIODevice::ReadWrite));
    touch.setFileTime(QDateTime(QDate(2024, 2, 3), QTime(4, 5, 6)), QFileDevice::FileModificationTime);
    touch.close();
    EXPECT_EQ(HCUtility::compareDateWithLMDOfFile(QStringLiteral("2024-02-03 04:05:06"), file), 0);
    // The sign follows the given date: 1 when it is later than the file's, -1 when earlier. One
    // second is enough to matter.
    EXPECT_EQ(HCUtility::compareDateWithLMDOfFile(QStringLiteral("2024-02-03 04:05:07"), file), 1);
    EXPECT_EQ(HCUtility::compareDateWithLMDOfFile(QStringLiteral("2024-02-03 04:05:05"), file), -1);
    // An unreadable date also gives 0, so callers cannot tell it from an equal one.
    EXPECT_EQ(HCUtility::compareDateWithLMDOfFile(QStringLiteral("short"), file), 0);

    EXPECT_EQ(HCUtility::getDefault5AMDateValue().time(), QTime(5, 0, 0));
}
