// The day file's records and the upload's compact records, byte for byte,
// and how the day file grows whatever its tail.

#include "logs/SessionRecord.h"

#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

// A fixed time keeps the expected bytes the same on any day. It gives the record its datetime, end
// time and logname, and lies 62 seconds after the start time in values(), which agrees with the
// duration 00:01:02 in deleteRequest().
const QDateTime kNow(QDate(2026, 12, 14), QTime(10, 1, 2));

// The base for the records below. lpath stays empty, which the records show as "No File", and the
// computer name is already percent-encoded and expected to come out unchanged.
SessionRecord::Values values()
{
    SessionRecord::Values v;
    v.userName = "alice";
    v.status = "Success";
    v.startTime = "12-14-2026 10:00:00";
    v.application = "Orvane Version: 1.2";
    v.computerName = "Mac%20Book";
    v.mpcName = "/Mac";
    return v;
}

// The blanks count: lpath has no indent and no line end, eight blanks follow the closing record
// tag, and the closing root tag belongs to the record. The day file test below cuts by these exact
// lengths.
const QString kDeleteRecord =
    "\n<record>\n"
    "    <datetime>12-14-2026 10:01:02</datetime>\n"
    "    <uname>alice</uname>\n"
    "    <status>Success</status>\n"
    "    <duration>00:01:02</duration>\n"
    "    <files>3</files>\n"
    "    <filesinsync>0</filesinsync>\n"
    "    <content>Ref : Username - alice!!!Orvane Version: 1.2!!!Computer Name : Mac%20Book!!!Success!!!Delete Start "
    "Time : 12-14-2026 10:00:00!!!Delete End Time : 12-14-2026 10:01:02!!!Files considered for Delete: 3!!!Files "
    "already present in the restore location: 0!!!</content>\n"
    "    <optype>5</optype>\n"
    "<lpath>d.txt</lpath>"
    "    <logfile>/logs/d.txt</logfile>\n"
    "    <logname>12-14-2026</logname>\n"
    "    <mpc>/Mac</mpc>\n"
    "</record>        \n</records>";

// The request that, with withLastUpload() and kNow, gives kDeleteRecord. The operation name turns
// into code 5 in optype, while the counts and the duration are copied as text.
QVariantMap deleteRequest()
{
    return {{"opType", "Delete"},
            {"TotalFileCount", "3"},
            {"SyncFileCount", "0"},
            {"logFilePath", "/logs/d.txt"},
            {"duration", "00:01:02"}};
}

// A record shows just the file name of lpath: this path comes out as d.txt.
SessionRecord::Values withLastUpload()
{
    SessionRecord::Values v = values();
    v.lpath = "/root/SessionUpload/Int/d.txt";
    return v;
}

} // namespace

TEST(SessionRecordTest, ADayRecordHasEveryElementInItsPlace)
{
    EXPECT_EQ(SessionRecord::dayRecord(deleteRequest(), withLastUpload(), kNow), kDeleteRecord);
}

TEST(SessionRecordTest, OptionalElementsAndTheirSentences)
{
    // No duration, no counts, no operation, no log file, no upload yet.
    const QString bare = SessionRecord::dayRecord({}, values(), kNow);
    // An absent value drops its whole element, as with duration, files, filesinsync and optype,
    // while lpath and logfile fall back to "No File". The missing operation name leaves its blank
    // behind, hence "!!! Start Time".
    EXPECT_EQ(bare,
              "\n<record>\n"
              "    <datetime>12-14-2026 10:01:02</datetime>\n"
              "    <uname>alice</uname>\n"
              "    <status>Success</status>\n"
              "    <content>Ref : Username - alice!!!Orvane Version: 1.2!!!Computer Name : Mac%20Book!!!Success!!! "
              "Start Time : 12-14-2026 10:00:00!!! End Time : 12-14-2026 10:01:02!!!</content>\n"
              "<lpath>No File</lpath>"
              "    <logfile>No File</logfile>\n"
              "    <logname>12-14-2026</logname>\n"
              "    <mpc>/Mac</mpc>\n"
              "</record>        \n</records>");

    // sentences is the text expected between the end time and the closing content tag; when it is
    // empty, the content closes right after the end time.
    struct Case {
        const char *operation;
        QVariantMap counts;
        const char *code;
        const char *sentences;
    };
    // The second sentence depends on the operation: "your account" for Backup, "your device" for
    // Local Backup, "the restore location" for the others here that pass a sync count. A count of
    // "-" is copied as it is, not read as a number.
    const QList<Case> cases = {
        {"Backup", {{"TotalFileCount", "7"}, {"SyncFileCount", "2"}}, "1",
         "Files considered for Backup: 7!!!Files already present in your account: 2!!!"},
        {"Local Backup", {{"TotalFileCount", "7"}, {"SyncFileCount", "2"}}, "13",
         "Files considered for Local Backup: 7!!!Files already present in your device: 2!!!"},
        {"PutBack", {{"TotalFileCount", "7"}, {"SyncFileCount", "2"}}, "9",
         "Files considered for PutBack: 7!!!Files already present in the restore location: 2!!!"},
        // A direct call names the total "FileCount".
        {"Rename", {{"FileCount", "1"}}, "6", "Files considered for Rename: 1!!!"},
        {"Local Delete", {{"TotalFileCount", "-"}, {"SyncFileCount", "-"}}, "16",
         "Files considered for Local Delete: -!!!Files already present in the restore location: -!!!"},
        {"Archive Cleanup", {}, "8", ""},
        {"Local Restore", {}, "15", ""},
        {"Scheduled Backup", {}, "2", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.operation);
        QVariantMap request = c.counts;
        request.insert("opType", c.operation);
        const QString record = SessionRecord::dayRecord(request, values(), kNow);
        // The searched text runs from the end time to the closing tag, so an extra sentence fails
        // the case just as a missing one does.
        EXPECT_TRUE(record.contains(QString("End Time : 12-14-2026 10:01:02!!!%1</content>").arg(c.sentences)))
            << record.toStdString();
        EXPECT_TRUE(record.contains(QString("    <optype>%1</optype>\n").arg(c.code))) << record.toStdString();
        const QVariantMap counts = c.counts;
        // Either name of the total brings the files element, while filesinsync hangs on its own
        // key alone. Rename, with just FileCount, has the first and not the second.
        EXPECT_EQ(record.contains("<files>"), counts.contains("TotalFileCount") || counts.contains("FileCount"));
        EXPECT_EQ(record.contains("<filesinsync>"), counts.contains("SyncFileCount"));
    }
    // The upload's table is another one.
    EXPECT_TRUE(SessionRecord::operationType("Schedule Backup").isNull());
}

TEST(SessionRecordTest, TheDayFileGrowsAsTheMonitorReadsIt)
{
    const QByteArray declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?><records>";
    const QByteArray record = kDeleteRecord.toUtf8();
    // Without the closing tag and its blank line end.
    const QByteArray recordBody = record.left(record.size() - QByteArray("        \n</records>").size());

    // An empty file is the one input that gets the XML declaration and the opening root tag. The
    // result ends right at the closing tag, whereas the later appends add CR LF.
    const QByteArray first = *SessionRecord::appendedDayFile(QByteArray(), kDeleteRecord);
    EXPECT_EQ(first, declaration + record);
    EXPECT_EQ(*SessionRecord::appendedDayFile(QByteArray(), kDeleteRecord), first);

    // The second record takes the last blank and line end of the first.
    const QByteArray second = *SessionRecord::appendedDayFile(first, kDeleteRecord);
    // The first file ends in a blank, a line feed and the tag, 12 bytes together. Those go, so
    // seven of the eight blanks remain in front of the new record.
    EXPECT_EQ(second, declaration + recordBody + "       " + record + "\r\n");
    const QByteArray third = *SessionRecord::appendedDayFile(second, kDeleteRecord);
    // This time the file ends in the tag and CR LF, again 12 bytes. The blank and line feed before
    // the tag therefore stay, unlike in the step before.
    EXPECT_EQ(third, second.left(second.size() - 12) + record + "\r\n");

    // Rewritten by the log store: its last record ends in a line feed.
    const QByteArray stored = declaration + "\n<record><uname>bob</uname></record>\n</records>\n";
    // A line feed, the tag and a line feed also make 12 bytes, so the new record follows directly
    // on the old one's closing tag.
    EXPECT_EQ(*SessionRecord::appendedDayFile(stored, kDeleteRecord),
              declaration + "\n<record><uname>bob</uname></record>" + record + "\r\n");

    // A result of nullopt means there is nothing to write and the file on disk has to stay as it
    // is.
    struct Case {
        const char *name;
        QByteArray file;
        std::optional<QByteArray> result;
    };
    // Cutting a flat 12 bytes would damage the first case, where the tag is preceded by "/>". In
    // the second, the record and its CR LF take the place of the tag and the foreign tail follows
    // unchanged. The last input isn't empty, so it isn't treated as a new file.
    const QList<Case> cases = {
        // Content right before the tag is never cut.
        {"no blank before the tag", declaration + "<record/></records>", declaration + "<record/>" + record + "\r\n"},
        {"a foreign tail stays after the record", declaration + "<record/></records>\n<!-- x -->",
         declaration + "<record/>" + record + "\r\n" + "\n<!-- x -->"},
        {"no closing tag: not ours", declaration + "<record/>", std::nullopt},
        {"cut short", "<?xml version", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both sides are optionals, so this one comparison covers the refused cases as well as the
        // bytes.
        EXPECT_EQ(SessionRecord::appendedDayFile(c.file, kDeleteRecord), c.result);
    }
}

TEST(SessionRecordTest, MarkupInValuesIsEscapedAndReadsBack)
{
    SessionRecord::Values v = values();
    v.userName = "a<b&c>";
    QVariantMap request = deleteRequest();
    request.insert("logFilePath", "/logs/R&D <1>.txt");
    // Two appends, so the parse below also proves that records joined this way form one
    // well-formed document under a single root.
    const QByteArray file = *SessionRecord::appendedDayFile(
        *SessionRecord::appendedDayFile(QByteArray(), SessionRecord::dayRecord(request, v, kNow)),
        SessionRecord::dayRecord(deleteRequest(), values(), kNow));
    EXPECT_TRUE(file.contains("<uname>a&lt;b&amp;c&gt;</uname>"));

    QXmlStreamReader reader(file);
    QStringList users, logFiles;
    // readElementText() leaves the reader on the end tag, so the next readNext() goes on behind
    // the element. A parse error makes atEnd() true and ends the loop, which is why hasError() is
    // checked afterwards.
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == QLatin1String("uname"))
            users << reader.readElementText();
        else if (reader.name() == QLatin1String("logfile"))
            logFiles << reader.readElementText();
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EXPECT_EQ(users, (QStringList{"a<b&c>", "alice"}));
    EXPECT_EQ(logFiles, (QStringList{"/logs/R&D <1>.txt", "/logs/d.txt"}));
}

TEST(SessionRecordTest, CompactRecords)
{
    SessionRecord::Values v = withLastUpload();
    // Unlike the day record, this one has a DateTime element in capitals, the operation's name in
    // optype instead of a code, and no root tag. Its closing blanks and line feed let records be
    // put one behind another in a file.
    EXPECT_EQ(SessionRecord::compactRecord({{"opType", "Delete"}}, v, kNow),
              "<record><DateTime>12-14-2026 10:01:02</DateTime><uname>alice</uname><status>Success</status>"
              "<content>Ref : Username - alice!!!Orvane Version: 1.2!!!Computer Name : Mac%20Book!!!Success!!!Delete "
              "Start Time : 12-14-2026 10:00:00!!!Delete End Time : 12-14-2026 10:01:02!!!</content>"
              "<optype>Delete</optype><lpath>d.txt</lpath>        \n</record>        \n");

    // The counts add up: 4 backed up, 5 already present and 1 failed make 10. The counts are
    // numbers here and strings in the day record requests, and "Backup" is written as "Interactive
    // Backup" in optype.
    const QString backup = SessionRecord::compactRecord(
        {{"opType", "Backup"}, {"FileCount", 10}, {"SuccessCount", 4}, {"AlreadyPresent", 5}, {"FailureCount", 1}},
        values(), kNow);
    EXPECT_TRUE(backup.contains("12-14-2026 10:01:02!!!Files considered for backup: 10!!!\nFiles backed up now: 4!!! \n"
                                "Files already present in your account: 5!!!\nFiles failed to backup: 1!!!\n</content>"
                                "<optype>Interactive Backup</optype><lpath>No File</lpath>"))
        << backup.toStdString();
    // SuccessSize fills the place after the separator, which above held just a blank. The counts
    // missing from the request leave no sentence.
    EXPECT_TRUE(SessionRecord::compactRecord({{"opType", "Local Backup"}, {"SuccessCount", 4}, {"SuccessSize", "2 MB"}},
                                             values(), kNow)
                    .contains("!!!Files backed up now: 4!!! Size: 2 MB\n</content><optype>Local Backup</optype>"));
    // Other operations carry no count sentences.
    EXPECT_FALSE(SessionRecord::compactRecord({{"opType", "Rename"}, {"FileCount", 3}}, values(), kNow).contains("Files"));

    // The text is put between the root tags as it stands: the &amp; isn't escaped a second time.
    EXPECT_EQ(SessionRecord::wrappedSessionXml("<record>&amp;</record>"),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?><records><record>&amp;</record></records>");
}
