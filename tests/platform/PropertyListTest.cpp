#include "platform/PropertyList.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <sys/stat.h>

using platform::PlistFormat;
using platform::PropertyList;

namespace {

QVariantMap nestedValue()
{
    return {
        {QStringLiteral("text"), QStringLiteral("héllo & <world>")},
        {QStringLiteral("count"), qlonglong(42)},
        {QStringLiteral("negative"), qlonglong(-7)},
        {QStringLiteral("ratio"), 2.5},
        {QStringLiteral("flag"), true},
        {QStringLiteral("when"), QDateTime(QDate(2024, 3, 4), QTime(9, 5, 7), QTimeZone::utc())},
        {QStringLiteral("bytes"), QByteArray("\x00\x01\xff", 3)},
        {QStringLiteral("list"), QVariantList{QStringLiteral("a"), qlonglong(1),
                                              QVariantMap{{QStringLiteral("deep"), false}}}},
        {QStringLiteral("Key ending in a blank "), QVariantMap{}},
        {QStringLiteral("empty list"), QVariantList{}},
    };
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeRaw(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class PropertyListFormats : public ::testing::TestWithParam<PlistFormat> {};

TEST_P(PropertyListFormats, NestedValuesRoundTripThroughAFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sub/values.plist"));
    QString error;
    ASSERT_TRUE(PropertyList::write(path, nestedValue(), GetParam(), platform::FileAccess::Shared, &error))
        << error.toStdString();
    bool ok = false;
    EXPECT_EQ(PropertyList::readDictionary(path, &ok), nestedValue());
    EXPECT_TRUE(ok);
}

TEST_P(PropertyListFormats, ArraysAtTheRootRoundTrip)
{
    const QVariantList list{QStringLiteral("/Users/a b/c"), QStringLiteral("/x")};
    const QByteArray data = PropertyList::toData(list, GetParam());
    EXPECT_EQ(PropertyList::fromData(data).toList(), list);
}

INSTANTIATE_TEST_SUITE_P(XmlAndBinary, PropertyListFormats,
                         ::testing::Values(PlistFormat::Xml, PlistFormat::Binary),
                         [](const auto &info) {
                             return std::string(info.param == PlistFormat::Xml ? "Xml" : "Binary");
                         });

TEST(PropertyList, XmlIsTheDefaultFormat)
{
    const QByteArray data = PropertyList::toData(QVariantMap{{QStringLiteral("a"), 1}});
    EXPECT_TRUE(data.startsWith("<?xml"));
}

TEST(PropertyList, BrokenFilesGiveAFailureAndKeepThePreviousFile)
{
    QTemporaryDir dir;
    const QByteArray validXml = PropertyList::toData(nestedValue(), PlistFormat::Xml);
    const QByteArray validBinary = PropertyList::toData(nestedValue(), PlistFormat::Binary);
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"empty", QByteArray()},
        {"truncated xml", validXml.left(validXml.size() / 2)},
        {"truncated binary", validBinary.left(validBinary.size() - 20)},
        {"not a plist", QByteArray("hello, world\n")},
        {"binary header only", QByteArray("bplist00")},
        {"garbage after magic", QByteArray("bplist00") + QByteArray(64, '\xff')},
    };
    for (const Case &c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        writeRaw(path, c.bytes);
        QString error;
        bool ok = true;
        EXPECT_FALSE(PropertyList::read(path, &error).isValid()) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
        EXPECT_TRUE(PropertyList::readDictionary(path, &ok).isEmpty()) << c.name;
        EXPECT_FALSE(ok) << c.name;
        EXPECT_EQ(readAll(path), c.bytes) << c.name << ": reading must not touch the file";
    }
    bool ok = true;
    EXPECT_TRUE(PropertyList::readDictionary(dir.filePath(QStringLiteral("missing")), &ok).isEmpty());
    EXPECT_FALSE(ok);
}

TEST(PropertyList, AFailedWriteLeavesThePreviousFileWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.plist"));
    ASSERT_TRUE(PropertyList::write(path, nestedValue()));
    const QByteArray before = readAll(path);
    // A value with no property-list form must not produce a partial file.
    QString error;
    EXPECT_FALSE(PropertyList::write(path, QVariantMap{{QStringLiteral("bad"), QVariant()}},
                                     PlistFormat::Xml, platform::FileAccess::Shared, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readAll(path), before);
}

TEST(PropertyList, WrittenFilesGetTheModeOfTheirAccessKind)
{
    QTemporaryDir dir;
    const struct {
        platform::FileAccess access;
        mode_t mode;
    } cases[] = {{platform::FileAccess::Shared, 0644}, {platform::FileAccess::Secret, 0600}};
    for (const auto &c : cases) {
        const QString path = dir.filePath(QStringLiteral("f%1").arg(int(c.mode)));
        ASSERT_TRUE(PropertyList::write(path, QVariantList{1}, PlistFormat::Xml, c.access));
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.mode);
    }
}

TEST(PropertyList, DeepNestingIsRefusedNotCrashed)
{
    QByteArray xml = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    for (int i = 0; i < 5000; ++i)
        xml += "<array>";
    for (int i = 0; i < 5000; ++i)
        xml += "</array>";
    xml += "</plist>";
    EXPECT_FALSE(PropertyList::fromData(xml).isValid());
}
