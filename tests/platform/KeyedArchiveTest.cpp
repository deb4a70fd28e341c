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
    EXPECT_TRUE(error.contains(QStringLiteral("OrvaneScheduleItem")));
}

TEST(KeyedArchive, MalformedArchivesFailCleanly)
{
    auto archiveOf = [](const QVariantList &objects, const QVariant &top) {
        return PropertyList::toData(QVariantMap{
            {QStringLiteral("$archiver"), QStringLiteral("NSKeyedArchiver")},
            {QStringLiteral("$version"), 100000},
            {QStringLiteral("$top"), QVariantMap{{QStringLiteral("root"), top}}},
            {QStringLiteral("$objects"), objects},
        });
    };
    const QVariant uid1 = QVariant::fromValue(PlistUid{1});
    const QVariant uid2 = QVariant::fromValue(PlistUid{2});
    const QVariantMap arrayClass{{QStringLiteral("$classname"), QStringLiteral("NSArray")},
                                 {QStringLiteral("$classes"), QVariantList{QStringLiteral("NSArray")}}};
    const struct {
        const char *name;
        QByteArray data;
    } cases[] = {
        {"not a plist", QByteArray("junk")},
        {"another archiver", PropertyList::toData(QVariantMap{{QStringLiteral("$archiver"), QStringLiteral("X")}})},
        {"reference out of range", archiveOf({QStringLiteral("$null")}, QVariant::fromValue(PlistUid{9}))},
        {"top is not a reference", archiveOf({QStringLiteral("$null")}, QStringLiteral("x"))},
        {"object without class", archiveOf({QStringLiteral("$null"), QVariantMap{{QStringLiteral("a"), 1}}}, uid1)},
        {"array that contains itself",
         archiveOf({QStringLiteral("$null"),
                    QVariantMap{{QStringLiteral("NS.objects"), QVariantList{uid1}}, {QStringLiteral("$class"), uid2}},
                    arrayClass},
                   uid1)},
    };
    for (const auto &c : cases) {
        QString error;
        EXPECT_FALSE(KeyedArchive::unarchive(c.data, kAllowed, QStringLiteral("root"), &error).isValid()) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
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
