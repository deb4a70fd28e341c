// What of a backup list fits the quota, and how the dry run's files are read.

#include "engines/OVRQuotaTrim.h"

#include "TestEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Stands in for the file system: a name ending in "big" costs 30, any other 10.
qint64 sizes(const QString &path)
{
    return path.endsWith("big") ? 30 : 10;
}

} // namespace

TEST(OVRQuotaTrimTest, AListFitsOrIsTrimmedWhileQuotaLasts)
{
    struct Case {
        const char *name;
        double available;
        double size;
        std::optional<QStringList> list;
        double left;
        bool reached;
        bool dropped;
    };
    // Blank entries must vanish from the result, and a listed name without a leading "/" gets one.
    const QStringList inc = {"/changed", "", " "};
    const QStringList listed = {"a", "/big", "", "/c"};
    // With 25 available, "/changed" goes in without being charged, "/a" leaves 15, "/big" at 30 is
    // passed over, and "/c" leaves 5. With 80, the three listed files cost 50 and leave 30: the
    // limit counts as reached, yet nothing was dropped.
    const QList<Case> cases = {
        {"fits", 100, 50, std::nullopt, 50, false, false},
        {"equal once rounded", 50.4, 50, std::nullopt, 0.4, true, false},
        {"trimmed: changed files first, then what fits in order", 25, 60,
         QStringList{"/changed", "/a", "/c"}, 5, true, true},
        {"trimmed but everything fits", 80, 81, QStringList{"/changed", "/a", "/big", "/c"}, 30, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const OVRQuotaTrim::Result r = OVRQuotaTrim::apply(c.available, c.size, inc, listed, sizes);
        EXPECT_EQ(r.trimmedList, c.list);
        EXPECT_NEAR(r.available, c.left, 1e-9);
        EXPECT_EQ(r.limitReached, c.reached);
        EXPECT_EQ(r.filesDropped, c.dropped);
    }
}

TEST(OVRQuotaTrimTest, DryRunFilesAreReadOnlyAsRegularFiles)
{
    TestEnvironment env;
    const QString list = env.root() + "/ListA.txt";
    const QString size = env.root() + "/SizeA.txt";
    QFile file(list);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("/a\r/b c\r");
    file.close();
    QFile sizeFile(size);
    ASSERT_TRUE(sizeFile.open(QIODevice::WriteOnly));
    sizeFile.write("3145728\n");
    sizeFile.close();
    // Entries end in a carriage return, so the last one leaves an empty entry behind it.
    EXPECT_EQ(OVRQuotaTrim::readEntries(list), (QStringList{"/a", "/b c", ""}));
    // 3145728 bytes divided by 1048576 are 3 megabytes.
    EXPECT_DOUBLE_EQ(OVRQuotaTrim::readMegabytes(size), 3.0);
    // A link at the file's place is refused, not followed.
    const QString link = env.root() + "/IncListA.txt";
    ASSERT_TRUE(QFile::link(list, link));
    EXPECT_EQ(OVRQuotaTrim::readEntries(link), std::nullopt);
    ASSERT_TRUE(QFile::link(size, env.root() + "/SizeB.txt"));
    // A size that cannot be read is 0, whereas a list that cannot be read is nullopt and so
    // differs from an empty list.
    EXPECT_EQ(OVRQuotaTrim::readMegabytes(env.root() + "/SizeB.txt"), 0);
    EXPECT_EQ(OVRQuotaTrim::readEntries(env.root() + "/missing"), std::nullopt);
}
