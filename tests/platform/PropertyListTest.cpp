/*
 * Checks reading and writing of property lists in their XML and binary forms. Values go through
 * toData and fromData, or through files with write and read, and have to come back equal. Damaged
 * and hand-built input must give an invalid value with a reason, without a crash or a change to
 * the file. A second group hands the binary output to libplist, so that an error shared by our
 * writer and reader cannot go unnoticed.
 */
#include "platform/PropertyList.h"

#include "CraftedPropertyLists.h"

#include <QDateTime>
#include <QFile>
#include <QSize>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <limits>

#include <sys/stat.h>

namespace crafted = CraftedPropertyLists;
using platform::PlistFormat;
using platform::PropertyList;

namespace {

// Holds the value kinds that both formats carry, with the awkward cases among them: characters
// that XML must escape, bytes that include a NUL, a key that ends in a blank, and empty
// containers. The byte array is given its length of 3, because otherwise it would end at the first
// NUL.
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

// Gives an empty array when the file cannot be opened, so a comparison with known, non-empty
// content fails as it should.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes the bytes as they are, past PropertyList, so that a test can put broken content on disk.
// Old content of the file is cut off first.
void writeRaw(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// Runs each TEST_P below once per format, so a rule stated there holds for XML and binary alike.
class PropertyListFormats : public ::testing::TestWithParam<PlistFormat> {};

TEST_P(PropertyListFormats, NestedValuesRoundTripThroughAFile)
{
    QTemporaryDir dir;
    // The folder "sub" does not exist yet, so write has to create it.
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
                             // The returned text becomes the end of the test name, which makes a
                             // failure show its format.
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
    // Cutting 20 bytes off the binary form takes away part of its 32-byte trailer. The bytes now
    // in its place belong to something else, so the counts and offsets read there cannot be relied
    // on.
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
        // Starts as true, so the check below proves that readDictionary clears the flag itself.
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
    // Taken from the disk after the good write, so the comparison at the end covers the exact
    // bytes and not only the values.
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
        // The mode is printed in decimal, so 0644 gives the name "f420" and 0600 gives "f384";
        // what matters is that the two differ.
        const QString path = dir.filePath(QStringLiteral("f%1").arg(int(c.mode)));
        ASSERT_TRUE(PropertyList::write(path, QVariantList{1}, PlistFormat::Xml, c.access));
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.mode);
    }
}

TEST(PropertyList, DeepNestingIsRefusedNotCrashed)
{
    // Builds well-formed XML with 5000 arrays inside each other, so the depth is the one thing to
    // refuse it for.
    QByteArray xml = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    for (int i = 0; i < 5000; ++i)
        xml += "<array>";
    for (int i = 0; i < 5000; ++i)
        xml += "</array>";
    xml += "</plist>";
    EXPECT_FALSE(PropertyList::fromData(xml).isValid());
}

TEST(PropertyList, HostileBinaryFilesAreRefusedWithTheirReason)
{
    QTemporaryDir dir;
    // A valid object, used where a case needs an otherwise sound file around its one fault.
    const QByteArray stringX = crafted::asciiString("x");
    // Each entry is sound but for the fault it names, and the reason is a part of the message
    // expected for it. In a binary property list the low half of an object's first byte is its
    // count, and 0xf there says that an integer object with the real count follows. So 0x5f
    // followed by 0x55 is a string whose length is itself marked as a string. In 0xae the count is
    // 14 references, but one byte follows. A dictionary of 2^63 members needs 2^64 references,
    // which wraps to 0 in 64 bits and would slip past a careless bounds check.
    const struct {
        const char *name;
        QByteArray bytes;
        const char *reason;
    } cases[] = {
        {"NUL inside a UTF-16 string", crafted::nulInUtf16String(), "NUL"},
        {"NUL inside an ASCII string", crafted::file({crafted::asciiString(QByteArray("a\0b", 3))}), "NUL"},
        {"100,000 nested arrays", crafted::nestedArrays(100000), "nesting too deep"},
        {"references doubling 40 times", crafted::doublingReferences(40), "expand"},
        {"an array that contains itself", crafted::file({crafted::array({0})}), "contains itself"},
        {"a reference past the object table", crafted::file({crafted::array({7}), stringX}), "reference out of range"},
        {"a key that is not a string", crafted::file({crafted::dictionary({1}, {1}), crafted::array({})}), "key"},
        {"a string longer than the file", crafted::file({crafted::object(0x5f, QByteArray("\x13\x7f\xff\xff\xff\xff\xff\xff\xff", 9))}),
         "past its end"},
        {"a length that is not an integer", crafted::file({crafted::object(0x5f, "\x55")}), "bad length"},
        {"an unknown object type", crafted::file({crafted::object(0xf0)}), "unknown object type"},
        {"an array whose references run past the objects", crafted::file({crafted::object(0xae, "\x01")}), "past its end"},
        {"a dictionary whose member count doubles past the largest number",
         crafted::file({crafted::object(0xdf, QByteArray("\x13\x80\0\0\0\0\0\0\0\0\0", 11))}), "past its end"},
        {"a top object beyond the table", [&] {
             QByteArray bytes = crafted::file({stringX});
             // The trailer ends with two 8-byte big-endian numbers, the top object's index and the
             // position of the offset table. The byte 9 from the end is therefore the low byte of
             // the index; 5 points past a table of one object.
             bytes[bytes.size() - 9] = 5;
             return bytes;
         }(),
         "no top object"},
        {"an object offset inside the trailer", [&] {
             QByteArray bytes = crafted::file({stringX});
             // The trailer is 32 bytes long, so the byte before it is the last one of the offset
             // table. It is set to a position 4 bytes before the end of the file, which lies in
             // the trailer and not among the objects.
             bytes[bytes.size() - 33] = char(bytes.size() - 4);
             return bytes;
         }(),
         "offset out of range"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("hostile.plist"));
        writeRaw(path, c.bytes);
        QString error;
        EXPECT_FALSE(PropertyList::read(path, &error).isValid());
        // Checking the reason matters as much as the refusal: a file turned down for another fault
        // would leave the intended check untested.
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
        bool ok = true;
        EXPECT_TRUE(PropertyList::readDictionary(path, &ok).isEmpty());
        EXPECT_FALSE(ok);
    }
}

TEST(PropertyList, SharedStringsAreReadOncePerReference)
{
    // Writers store an equal string once and refer to it from every place.
    QList<quint64> references(10000, 1);
    // The array is object 0 and the string object 1, so 10000 entries share one object. The guard
    // that refuses references doubling 40 times, about 10^12 values, must still let this plain
    // sharing through.
    const QVariantList list = PropertyList::fromData(crafted::file({crafted::array(references), crafted::asciiString("same")})).toList();
    ASSERT_EQ(list.size(), 10000);
    EXPECT_EQ(list.first().toString(), QStringLiteral("same"));
    EXPECT_EQ(list.last().toString(), QStringLiteral("same"));
}

namespace {

// Writes one array more than the levels asked for, because the innermost is empty and does not
// count: 2 levels give three arrays, for which nestingOf returns 2.
QByteArray nestedXmlArrays(int levels)
{
    QByteArray xml = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    xml += QByteArray("<array>").repeated(levels + 1);
    xml += QByteArray("</array>").repeated(levels + 1);
    return xml + "</plist>";
}

// Follows the first element down and counts the lists that hold something. An empty list or a
// value of another type ends the walk, and an invalid value gives 0.
int nestingOf(QVariant value)
{
    int levels = 0;
    while (value.typeId() == QMetaType::QVariantList && !value.toList().isEmpty()) {
        value = value.toList().first();
        ++levels;
    }
    return levels;
}

} // namespace

TEST(PropertyList, NestingUpToTheLimitIsReadAndOneLevelMoreIsRefused)
{
    // Both builders take the number of levels in the same sense, so one limit can be checked for
    // the two formats.
    const struct {
        const char *format;
        QByteArray (*nested)(int);
    } formats[] = {{"xml", nestedXmlArrays}, {"binary", crafted::nestedArrays}};
    for (const auto &f : formats) {
        SCOPED_TRACE(f.format);
        // The depth is measured and not just the validity, so a reader that silently cut off the
        // inner levels would fail here.
        EXPECT_EQ(nestingOf(PropertyList::fromData(f.nested(PropertyList::kMaxDepth))), PropertyList::kMaxDepth);
        QString error;
        EXPECT_FALSE(PropertyList::fromData(f.nested(PropertyList::kMaxDepth + 1), &error).isValid());
        EXPECT_TRUE(error.contains(QLatin1String("nesting too deep"))) << error.toStdString();
    }
}

TEST(PropertyList, XmlNestingCannotHideFromTheDepthCheck)
{
    const QByteArray head = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    // Serves as real nesting in one case and as mere text inside a comment or CDATA in others, so
    // the same tags have to be judged by where they stand.
    const QByteArray deep = QByteArray("<array>").repeated(600) + QByteArray("</array>").repeated(600);
    // The refused cases aim at a depth check that merely adds and subtracts tags. After 600 stray
    // end tags such a count stands at -600, and 600 real levels only bring it back to 0. With
    // "<array></dict>" it falls back after each pair, although no array is closed. The readable
    // cases guard the other side: tags in comments or CDATA are not nesting, and a quoted ">" does
    // not end its tag.
    const struct {
        const char *name;
        QByteArray xml;
        bool readable;
    } cases[] = {
        // The library frees a tree this deep recursively and overflows the stack.
        {"a million nested arrays", nestedXmlArrays(1000000), false},
        {"stray end tags before deep nesting",
         head + QByteArray("</array>").repeated(600) + deep + "</plist>", false},
        {"end tags that close other elements",
         head + QByteArray("<array></dict>").repeated(600) + "</plist>", false},
        {"deep tags inside a comment", head + "<!--" + deep + "--><array/></plist>", true},
        {"deep tags inside CDATA", head + "<string><![CDATA[" + deep + "]]></string></plist>", true},
        {"a quoted > in an attribute", head + "<array a=\"x>y\"><true/></array></plist>", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_EQ(PropertyList::fromData(c.xml, &error).isValid(), c.readable) << error.toStdString();
    }
}

namespace {

// Reads binary data with the system's property-list library and hands back
// its XML form, so our writer is checked by a reader other than our own.
QByteArray xmlThroughTheLibrary(const QByteArray &binary)
{
    // Stays null when the library rejects the data, which the caller sees as an empty result.
    plist_t root = nullptr;
    plist_from_bin(binary.constData(), uint32_t(binary.size()), &root);
    if (!root)
        return {};
    char *xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &xml, &length);
    // Copies the text before the library frees it. If no XML was made, an empty array is built
    // without touching the null pointer.
    QByteArray result(xml ? xml : "", xml ? qsizetype(length) : 0);
    plist_to_xml_free(xml);
    plist_free(root);
    return result;
}

} // namespace

TEST(PropertyList, BinaryFilesWeWriteReadTheSameInAnotherReader)
{
    QVariantList manyStrings;
    for (int i = 0; i < 300; ++i)
        manyStrings << QStringLiteral("/Users/someone/file %1").arg(i % 120);
    QVariantList manyUids;
    // The numbers lie around the points where more bytes are needed: 255 fits in one, 256 needs
    // two, 70000 needs more than two, and 0xffffffff fills four.
    for (quint64 uid : {quint64(0), quint64(255), quint64(256), quint64(70000), quint64(0xffffffff)})
        manyUids << QVariant::fromValue(platform::PlistUid{uid});
    // The values sit at the borders of the binary form. Counts up to 14 fit in an object's first
    // byte and 15 needs a separate number, hence strings of 14 and 15 characters. Integers change
    // width at 256, 65536 and 2^32, and negative ones are included with the smallest and largest
    // 64-bit values.
    const struct {
        const char *name;
        QVariant value;
    } cases[] = {
        {"nested values", nestedValue()},
        {"integers at each width",
         QVariantList{qlonglong(0), qlonglong(255), qlonglong(256), qlonglong(65536), qlonglong(1) << 32,
                      qlonglong(-1), std::numeric_limits<qlonglong>::min(),
                      std::numeric_limits<qlonglong>::max()}},
        {"lengths past the short form",
         QVariantList{QString(14, QLatin1Char('a')), QString(15, QLatin1Char('b')), QString(70000, QLatin1Char('c')),
                      QStringLiteral("ünïcödé über fifteen units"), QByteArray(15, '\x07'), QByteArray(300, '\x01')}},
        {"more objects than one-byte references reach", manyStrings},
        {"dates before and after the epoch",
         QVariantList{QDateTime(QDate(1990, 1, 2), QTime(3, 4, 5), QTimeZone::utc()),
                      QDateTime(QDate(2030, 12, 31), QTime(23, 59, 59), QTimeZone::utc())}},
        {"empty containers at the root", QVariantMap{}},
        {"a string alone", QStringLiteral("just text")},
        {"a dictionary of fifteen keys and more",
         [] {
             QVariantMap map;
             // Makes 20 keys from "key 00" to "key 19", too many for the short count; the values
             // are true for 0, 3, 6 and so on.
             for (int i = 0; i < 20; ++i)
                 map.insert(QStringLiteral("key %1").arg(i, 2, 10, QLatin1Char('0')), i % 3 == 0);
             return map;
         }()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        const QByteArray binary = PropertyList::toData(c.value, PlistFormat::Binary, &error);
        ASSERT_FALSE(binary.isEmpty()) << error.toStdString();
        const QByteArray xml = xmlThroughTheLibrary(binary);
        ASSERT_FALSE(xml.isEmpty());
        // The first comparison goes through the library and our XML reader, the second through our
        // binary reader. If only the first fails, the binary output or the XML path is wrong, and
        // not the binary reader.
        EXPECT_EQ(PropertyList::fromData(xml, &error), c.value) << error.toStdString();
        EXPECT_EQ(PropertyList::fromData(binary, &error), c.value) << error.toStdString();
    }
    // References are not plain values in XML; the library must still see
    // each one with its number.
    const QByteArray uids = PropertyList::toData(manyUids, PlistFormat::Binary);
    plist_t root = nullptr;
    plist_from_bin(uids.constData(), uint32_t(uids.size()), &root);
    ASSERT_TRUE(root);
    ASSERT_EQ(plist_array_get_size(root), uint32_t(manyUids.size()));
    for (uint32_t i = 0; i < plist_array_get_size(root); ++i) {
        uint64_t value = 0;
        plist_get_uid_val(plist_array_get_item(root, i), &value);
        EXPECT_EQ(value, manyUids.at(qsizetype(i)).value<platform::PlistUid>().value);
    }
    // Freeing the root also frees the items, which the loop only borrowed.
    plist_free(root);
    EXPECT_EQ(PropertyList::fromData(uids), manyUids);
}

TEST(PropertyList, EqualValuesAreWrittenOnceAndSharedByReference)
{
    QVariantList rows;
    // The rows are equal to each other, so both their keys and their strings can be shared.
    for (int i = 0; i < 1000; ++i)
        rows << QVariantMap{{QStringLiteral("restype"), QStringLiteral("F")},
                            {QStringLiteral("fname"), QStringLiteral("/Docs/report.txt")}};
    const QByteArray binary = PropertyList::toData(rows, PlistFormat::Binary);
    // Each row costs its references, never a copy of its strings.
    EXPECT_LT(binary.size(), 1000 * 16);
    // The path is 16 characters long, so 1000 copies of it alone would reach the 16000 bytes that
    // the check above stays below. The text must occur exactly once.
    EXPECT_EQ(binary.count("/Docs/report.txt"), 1);
    EXPECT_EQ(PropertyList::fromData(binary), rows);
}

TEST(PropertyList, ValuesWithNoBinaryFormAreRefusedWithAReason)
{
    // A signed 32-bit number of seconds covers about 68 years, so a date in 2100 is out of reach
    // whether counting starts in 1970 or in 2001. QSize is a type that QVariant can hold and a
    // property list cannot.
    const struct {
        const char *name;
        QVariant value;
        const char *reason;
    } cases[] = {
        {"an unknown type", QVariant::fromValue(QSize(1, 2)), "has no property-list form"},
        {"a date beyond 32-bit seconds", QDateTime(QDate(2100, 1, 1), QTime(0, 0), QTimeZone::utc()), "date out of range"},
        {"nothing at all", QVariant(), "has no property-list form"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        // The bad value sits inside a list, so one element without a form must make the whole
        // output empty and not just leave a gap.
        EXPECT_TRUE(PropertyList::toData(QVariantList{c.value}, PlistFormat::Binary, &error).isEmpty());
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
    }
}
