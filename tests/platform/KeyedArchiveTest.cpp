/*
 * Tests the keyed archive from both sides: values go through archive and back through unarchive,
 * the raw property list is inspected, and hand-made object tables are fed to the reader to check
 * what it refuses. The helpers build those tables from records that point at each other by index,
 * so the order of entries in a table is part of each case. The last test takes the round trip
 * through a file.
 */
#include "platform/KeyedArchive.h"

#include <QDateTime>
#include <QPoint>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

using platform::ArchivedObject;
using platform::KeyedArchive;
using platform::PlistUid;
using platform::PropertyList;

namespace {

ArchivedObject scheduleItem()
{
    // Mixes a string, a number, a flag, a list and a date in one custom object. The date is in
    // UTC, so comparing it does not depend on the machine's time zone.
    ArchivedObject item;
    item.className = QStringLiteral("OrvaneScheduleItem");
    item.fields = {
        {QStringLiteral("mName"), QStringLiteral("Nightly")},
        {QStringLiteral("mHour"), 23},
        {QStringLiteral("mEnabled"), true},
        {QStringLiteral("mPaths"), QVariantList{QStringLiteral("/a"), QStringLiteral("/b")}},
        {QStringLiteral("mCreated"), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), QTimeZone::utc())},
    };
    return item;
}

// Puts the custom object inside a list inside a map, so the reader must reach it through other
// containers.
QVariantMap nested()
{
    return {
        {QStringLiteral("Schedules"), QVariantList{QVariant::fromValue(scheduleItem())}},
        {QStringLiteral("name"), QStringLiteral("x")},
        {QStringLiteral("data"), QByteArray("\x01\x02", 2)},
        {QStringLiteral("ratio"), 0.25},
        {QStringLiteral("inner"), QVariantMap{{QStringLiteral("k"), QVariantList{1, 2, 3}}}},
    };
}

// Only the custom class is listed; arrays are read without being named, as the layout test shows
// by passing an empty set.
const QSet<QString> kAllowed{QStringLiteral("OrvaneScheduleItem")};

} // namespace

TEST(KeyedArchive, NestedValuesAndACustomClassRoundTrip)
{
    QString error;
    const QByteArray data = KeyedArchive::archive(nested(), QStringLiteral("root"),
                                                  platform::PlistFormat::Binary, &error);
    ASSERT_FALSE(data.isEmpty()) << error.toStdString();
    const QVariantMap back = KeyedArchive::unarchive(data, kAllowed).toMap();
    ASSERT_FALSE(back.isEmpty());
    const QVariantList schedules = back.value(QStringLiteral("Schedules")).toList();
    ASSERT_EQ(schedules.size(), 1);
    const ArchivedObject item = schedules.first().value<ArchivedObject>();
    EXPECT_EQ(item.className, QStringLiteral("OrvaneScheduleItem"));
    EXPECT_EQ(item.fields.value(QStringLiteral("mName")).toString(), QStringLiteral("Nightly"));
    EXPECT_EQ(item.fields.value(QStringLiteral("mHour")).toInt(), 23);
    EXPECT_TRUE(item.fields.value(QStringLiteral("mEnabled")).toBool());
    EXPECT_EQ(item.fields.value(QStringLiteral("mPaths")).toList().size(), 2);
    EXPECT_EQ(item.fields.value(QStringLiteral("mCreated")).toDateTime(),
              scheduleItem().fields.value(QStringLiteral("mCreated")).toDateTime());
    EXPECT_EQ(back.value(QStringLiteral("inner")), nested().value(QStringLiteral("inner")));
    EXPECT_EQ(back.value(QStringLiteral("data")).toByteArray(), QByteArray("\x01\x02", 2));
}

TEST(KeyedArchive, HasTheArchiverLayout)
{
    const QByteArray data = KeyedArchive::archive(QVariantList{QStringLiteral("a")},
                                                  QStringLiteral("Schedules"));
    // Parses the property list alone, so references stay as PlistUid values and the layout can be
    // followed by hand: $top names the entry, its index leads to the array record in $objects, and
    // that record's $class index leads to the class record.
    const QVariantMap raw = PropertyList::fromData(data).toMap();
    EXPECT_EQ(raw.value(QStringLiteral("$archiver")).toString(), QStringLiteral("NSKeyedArchiver"));
    EXPECT_EQ(raw.value(QStringLiteral("$version")).toInt(), 100000);
    const QVariantList objects = raw.value(QStringLiteral("$objects")).toList();
    ASSERT_FALSE(objects.isEmpty());
    EXPECT_EQ(objects.first().toString(), QStringLiteral("$null"));
    const QVariant top = raw.value(QStringLiteral("$top")).toMap().value(QStringLiteral("Schedules"));
    ASSERT_EQ(top.typeId(), qMetaTypeId<PlistUid>());
    const QVariantMap array = objects.at(int(top.value<PlistUid>().value)).toMap();
    const QVariantMap cls =
        objects.at(int(array.value(QStringLiteral("$class")).value<PlistUid>().value)).toMap();
    EXPECT_EQ(cls.value(QStringLiteral("$classname")).toString(), QStringLiteral("NSArray"));
    EXPECT_EQ(KeyedArchive::unarchive(data, {}, QStringLiteral("Schedules")).toList(),
              QVariantList{QStringLiteral("a")});
}

TEST(KeyedArchive, AClassOutsideTheAllowedSetIsRefused)
{
    const QByteArray data = KeyedArchive::archive(QVariantList{QVariant::fromValue(scheduleItem())});
    QString error;
    EXPECT_FALSE(KeyedArchive::unarchive(data, {QStringLiteral("Other")}, QStringLiteral("root"), &error)
                     .isValid());
    // The message must name the class, so that a failure for some other reason does not pass for
    // this refusal.
    EXPECT_TRUE(error.contains(QStringLiteral("OrvaneScheduleItem")));
}

namespace {

// An archive around a hand-made object table, in the binary form: only it
// holds references, so each case reaches the check it is about.
QByteArray archiveOf(const QVariantList &objects, const QVariant &top)
{
    return PropertyList::toData(QVariantMap{
                                    {QStringLiteral("$archiver"), QStringLiteral("NSKeyedArchiver")},
                                    {QStringLiteral("$version"), 100000},
                                    {QStringLiteral("$top"), QVariantMap{{QStringLiteral("root"), top}}},
                                    {QStringLiteral("$objects"), objects},
                                },
                                platform::PlistFormat::Binary);
}

QVariant uid(quint64 index)
{
    return QVariant::fromValue(PlistUid{index});
}

QVariantMap classRecord(const QString &name)
{
    return {{QStringLiteral("$classname"), name}, {QStringLiteral("$classes"), QVariantList{name, QStringLiteral("NSObject")}}};
}

QVariantMap arrayRecord(const QVariantList &members, quint64 classIndex)
{
    return {{QStringLiteral("NS.objects"), members}, {QStringLiteral("$class"), uid(classIndex)}};
}

} // namespace

TEST(KeyedArchive, MalformedArchivesAreRefusedByTheCheckTheyBreak)
{
    const QVariant null = QStringLiteral("$null");
    // Tables made by archiveOf start with $null at index 0, so the object under test is at 1. For
    // the array that contains itself, top leads to 1, whose single member is 1 again. For the
    // pair, 1 leads to 2 and 2 back to 1, so a check for direct self-reference alone would miss
    // it. Index 9 is beyond a table of one entry, and 7 beyond one of three.
    const struct {
        const char *name;
        QByteArray data;
        const char *error;
    } cases[] = {
        {"not a plist", QByteArray("junk"), "not a property list"},
        {"another archiver",
         PropertyList::toData(QVariantMap{{QStringLiteral("$archiver"), QStringLiteral("X")}}, platform::PlistFormat::Binary),
         "not a keyed archive"},
        {"reference out of range", archiveOf({null}, uid(9)), "reference out of range"},
        {"member reference out of range", archiveOf({null, arrayRecord({uid(7)}, 2), classRecord("NSArray")}, uid(1)),
         "reference out of range"},
        {"top is not a reference", archiveOf({null}, QStringLiteral("x")), "expected an object reference"},
        {"object without class", archiveOf({null, QVariantMap{{QStringLiteral("a"), 1}}}, uid(1)), "an object without a class"},
        {"class outside the allowed set",
         archiveOf({null, QVariantMap{{QStringLiteral("$class"), uid(2)}}, classRecord("Intruder")}, uid(1)),
         "class Intruder is not allowed here"},
        {"array that contains itself", archiveOf({null, arrayRecord({uid(1)}, 2), classRecord("NSArray")}, uid(1)),
         "the archive refers to itself"},
        {"arrays that contain each other",
         archiveOf({null, arrayRecord({uid(2)}, 3), arrayRecord({uid(1)}, 3), classRecord("NSArray")}, uid(1)),
         "the archive refers to itself"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_FALSE(KeyedArchive::unarchive(c.data, kAllowed, QStringLiteral("root"), &error).isValid());
        // Compared in full, so a case refused by a different check than its own fails.
        EXPECT_EQ(error, QString::fromLatin1(c.error));
    }
}

TEST(KeyedArchive, SharedObjectsPassAndADoublingChainIsRefused)
{
    // 100 records that each point eight times at one string, as other
    // writers share equal objects.
    QVariantList objects{QStringLiteral("$null"), QVariant(), QStringLiteral("shared"), classRecord("NSArray"),
                         classRecord("OrvaneScheduleItem")};
    // The fixed entries take indexes 0 to 4, with 1 held open for the array; the records follow at
    // 5 to 104.
    QVariantList records;
    for (int r = 0; r < 100; ++r) {
        QVariantMap record{{QStringLiteral("$class"), uid(4)}};
        for (int f = 0; f < 8; ++f)
            record.insert(QStringLiteral("f%1").arg(f), uid(2));
        // Taken before the append, so the size is the index the record is about to get: 5 for the
        // first.
        records.append(uid(quint64(objects.size())));
        objects.append(record);
    }
    // Filled in last, once the record indexes are known. The 800 field references to entry 2 form
    // no cycle and must be accepted.
    objects[1] = arrayRecord(records, 3);
    QString error;
    const QVariantList decoded = KeyedArchive::unarchive(archiveOf(objects, uid(1)), kAllowed, QStringLiteral("root"), &error).toList();
    ASSERT_EQ(decoded.size(), 100) << error.toStdString();
    EXPECT_EQ(decoded.last().value<ArchivedObject>().fields.value(QStringLiteral("f7")), QVariant(QStringLiteral("shared")));

    // Each array refers twice to the next: 2^30 references from 33 objects.
    QVariantList chain{QStringLiteral("$null"), classRecord("NSArray")};
    // Level 0 lands at index 2 and points twice at 3; level 29 lands at 31 and points at 32, the
    // leaf. No array leads back to itself, so a check for cycles cannot stop this, and the reader
    // has to limit how much it expands.
    for (quint64 level = 0; level < 30; ++level)
        chain.append(arrayRecord({uid(level + 3), uid(level + 3)}, 1));
    chain.append(QStringLiteral("leaf"));
    EXPECT_FALSE(KeyedArchive::unarchive(archiveOf(chain, uid(2)), kAllowed, QStringLiteral("root"), &error).isValid());
    EXPECT_EQ(error, QStringLiteral("archive too large"));
}

TEST(KeyedArchive, FilesAreWrittenWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("schedules.archive"));
    ASSERT_TRUE(KeyedArchive::archiveToFile(path, nested(), QStringLiteral("root")));
    EXPECT_TRUE(KeyedArchive::unarchiveFile(path, kAllowed).isValid());
    // A value that cannot be archived leaves the earlier file in place.
    EXPECT_FALSE(KeyedArchive::archiveToFile(path, QVariant::fromValue(QPoint(1, 2))));
    EXPECT_TRUE(KeyedArchive::unarchiveFile(path, kAllowed).isValid());
}
