/*
 * Tests the file helpers of HCUtility: size texts, sort orders, file tests, partial reads, folder
 * sizes, exclusions and file kinds. The size texts are checked from tables, and the integer
 * formatter is also compared with the double one over a large set of byte counts. The other tests
 * build small trees in temporary folders and compare exact totals, mostly chosen so that a wrong
 * sum shows which file was missed or counted twice. The remote sort orders depend on node records
 * that have to be registered before sorting.
 */
#include "TestEnvironment.h"
#include "TestFiles.h"

#include "foundation/system/HCUtilityFiles.h"
#include "foundation/system/HCUtilityParsers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QtNumeric>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <limits>

#include <gtest/gtest.h>

namespace {

// Keeps the value unsigned inside the QVariant, which the largest count, 18446744073709551615,
// needs.
QVariant n(quint64 value)
{
    return QVariant::fromValue(value);
}

// The function pointer lets one table drive several formatters, which must therefore share this
// signature.
struct SizeTextCase {
    QString (*format)(const QVariant &);
    QVariant number;
    const char *expected;
};

} // namespace

TEST(HCUtilityFiles, SizeTextsFollowTheirStepsAndRounding)
{
    // An invalid QVariant, meaning no number at all. The expected texts keep it apart from a count
    // of zero: "0.0 bytes" against "0 bytes", or "1 B" against "0 B".
    const QVariant none;
    // The unit is picked from the byte count before rounding: 999999 stays in KB and 999.999
    // rounds to "1000 KB". The quota and bit texts step at 1024, so 127 bytes are 1016 bits and
    // stay "B", while 128 make 1024 and become "1 Kb". The largest count times 8 does not fit in
    // 64 bits, yet 2^67 / 2^30 = 137438953472 has to come out. The truncated text still rounds:
    // 1536 / 1024 = 1.5 gives "2KB".
    const SizeTextCase cases[] = {
        {HCUtility::formatedFileSizeAsString, n(999), "999 bytes"},
        {HCUtility::formatedFileSizeAsString, n(1000), "1 KB"},
        {HCUtility::formatedFileSizeAsString, n(1500), "1.5 KB"},
        {HCUtility::formatedFileSizeAsString, n(999999), "1000 KB"},
        {HCUtility::formatedFileSizeAsString, n(1000000), "1 MB"},
        {HCUtility::formatedFileSizeAsString, n(1234567), "1.23 MB"},
        {HCUtility::formatedFileSizeAsString, n(1235000), "1.24 MB"},
        {HCUtility::formatedFileSizeAsString, n(1000000000), "1 GB"},
        {HCUtility::formatedFileSizeAsString, n(18446744073709551615ULL), "18446744073.71 GB"},
        {HCUtility::formatedFileSizeAsString, n(0), "0 bytes"},
        {HCUtility::formatedFileSizeAsString, none, "0.0 bytes"},
        {HCUtility::formatedFileSizeAsString, QVariant(qlonglong(2500)), "2.5 KB"},
        {HCUtility::quotaUsedFormatedSizeAsString, n(1023), "1023 bytes"},
        {HCUtility::quotaUsedFormatedSizeAsString, n(1024), "1 KB"},
        {HCUtility::quotaUsedFormatedSizeAsString, n(1048575), "1024 KB"},
        {HCUtility::quotaUsedFormatedSizeAsString, n(1073741824), "1 GB"},
        {HCUtility::quotaUsedFormatedSizeAsString, none, "0.0 bytes"},
        {HCUtility::formatedFileSizeInBits, n(128), "1 Kb"},
        {HCUtility::formatedFileSizeInBits, n(127), "1016 B"},
        {HCUtility::formatedFileSizeInBits, none, "1 B"},
        // a zero rate is shown as zero, not as a made-up 50 Kb
        {HCUtility::formatedFileSizeInBits, n(0), "0 B"},
        {HCUtility::formatedFileSizeInBits, n(18446744073709551615ULL), "137438953472 Gb"},
        {HCUtility::formatedFileSizeAsStringWithDecimalTruncated, n(2097152), "2MB"},
        {HCUtility::formatedFileSizeAsStringWithDecimalTruncated, n(1500000), "1MB"},
        {HCUtility::formatedFileSizeAsStringWithDecimalTruncated, n(1023), "1023B"},
        {HCUtility::formatedFileSizeAsStringWithDecimalTruncated, n(1536), "2KB"},
        {HCUtility::formatedFileSizeAsStringWithDecimalTruncated, n(1073741824), "1GB"},
        {HCUtility::formatedFileSizeAsStringWithDecimalTruncated, n(1073741824000ULL), "1TB"},
        {HCUtility::formatedFileSizeAsStringWithDecimalTruncated, none, "0.0 bytes"},
        {HCUtility::formatedFileSizeForOutlineView, n(999), "999 bytes"},
        {HCUtility::formatedFileSizeForOutlineView, n(1000), "1.00 KB"},
        {HCUtility::formatedFileSizeForOutlineView, n(2500000000ULL), "2.50 GB"},
        {HCUtility::formatedFileSizeForOutlineView, none, "0 bytes"},
        {HCUtility::formatedFileSizeForOutlineView, QVariant(qQNaN()), ""},
        {HCUtility::formatedFileSizeForOutlineView, QVariant(qlonglong(-1)), ""},
        {HCUtility::formatedFileSizeForOutlineView, QVariant(QStringLiteral("-1")), ""},
    };
    // Rows have no names, so the number is printed to identify the one that failed.
    for (const SizeTextCase &c : cases)
        EXPECT_EQ(c.format(c.number).toStdString(), std::string(c.expected)) << "number " << c.number.toString().toStdString();
    // The negative number wraps to the largest unsigned value here, whereas the outline text shows
    // nothing for it.
    EXPECT_EQ(HCUtility::formatedFileSize(QVariant(qlonglong(-1))).toULongLong(), 18446744073709551615ULL);
}

// A listing's sizes are formatted from the byte count in integers; the texts
// are the ones the double formatting has always shown, halves rounded as it
// rounds them (2125 bytes is "2.13 KB" where C's printf says "2.12").
TEST(HCUtilityFiles, SizeTextOfAByteCountIsTheOutlineText)
{
    // Which way a half goes depends on the double. 2.125 is exact in binary and goes up to 2.13,
    // but 2.135 and 1.005 are held slightly below their written value and go down to 2.13 and
    // 1.00. GB is the largest unit, so big counts keep growing in it.
    const struct {
        qint64 bytes;
        const char *shown;
    } cases[] = {
        {0, "0 bytes"},
        {999, "999 bytes"},
        {1000, "1.00 KB"},
        {1004, "1.00 KB"},
        {1005, "1.00 KB"},
        {1006, "1.01 KB"},
        {2125, "2.13 KB"},
        {2135, "2.13 KB"},
        {999994, "999.99 KB"},
        {999995, "1000.00 KB"},
        {999999, "1000.00 KB"},
        {1000000, "1.00 MB"},
        {1234567, "1.23 MB"},
        {2125000, "2.13 MB"},
        {999995000, "1000.00 MB"},
        {1000000000, "1.00 GB"},
        {2500000000, "2.50 GB"},
        {999999999999999, "1000000.00 GB"},
        {1000000000000000, "1000000.00 GB"},
        // not a count: nothing shown
        {-5, ""},
        {-1, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HCUtility::formatedFileSizeOfBytesForOutlineView(c.bytes).toStdString(), c.shown) << c.bytes;

    // Counts on which both formatters must agree. The first loop covers every value past the step
    // to MB. In the loop over halves, step is 0.01 MB or 0.01 GB in bytes: hundredths 134 with
    // step 10000 gives 1345000, midway between 1.34 and 1.35 MB, and its neighbours up to 2 bytes
    // away. Growing hundredths by about 7/3 keeps that loop short.
    QList<qint64> counts;
    for (qint64 bytes = 0; bytes <= 1100000; ++bytes)
        counts.append(bytes);
    // Each edge is tried with 20000 counts on either side. 2^53 is where a double stops holding
    // every integer, and the last edge lies 20000 below the maximum so that adding the offset
    // cannot overflow.
    for (const qint64 edge : {qint64(1000000000), qint64(1000000000000), qint64(999999000000000),
                              qint64(1000000000000000), qint64(1) << 53, std::numeric_limits<qint64>::max() - 20000})
        for (qint64 offset = -20000; offset <= 20000; ++offset)
            counts.append(edge + offset);
    // Each unit's halves and their neighbours, over the whole range.
    for (qint64 hundredths = 10; hundredths < 100000000; hundredths = hundredths * 7 / 3 + 1)
        for (const qint64 step : {qint64(10000), qint64(10000000)})
            for (qint64 near = -2; near <= 2; ++near)
                counts.append(hundredths * step + step / 2 + near);
    // The fixed seed gives the same counts on each run, so a difference can be reproduced.
    QRandomGenerator random(80);
    // Shifting by 1 to 40 bits spreads the counts over many magnitudes and clears the top bit, so
    // the conversion to qint64 stays non-negative.
    for (int i = 0; i < 200000; ++i)
        counts.append(qint64(random.generate64() >> (i % 40 + 1)));
    int differing = 0;
    for (const qint64 bytes : std::as_const(counts)) {
        const QString shown = HCUtility::formatedFileSizeForOutlineView(QVariant(bytes));
        // differing goes up just when the texts differ, because && stops before it otherwise. All
        // differences are counted, but only the first ten are printed.
        if (HCUtility::formatedFileSizeOfBytesForOutlineView(bytes) != shown && ++differing <= 10)
            ADD_FAILURE() << bytes << " is shown as " << shown.toStdString();
    }
    EXPECT_EQ(differing, 0);
}

TEST(HCUtilityFiles, SortOrdersAreStrictAndPutKindsInPlace)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    QDir().mkpath(root + QStringLiteral("/beta"));
    // A folder on disk whose ending makes it a package, so it has to sort among the files.
    QDir().mkpath(root + QStringLiteral("/Tool.app"));
    writeTestFile(root + QStringLiteral("/Alpha.txt"), "a");

    // plain folders (not packages) first, then files and packages, each by name ignoring case
    QStringList names{QStringLiteral("Tool.app"), QStringLiteral("Alpha.txt"), QStringLiteral("beta")};
    // The three-way result becomes a "less than" by testing for below zero. Equal names must give
    // 0: a comparator that called equal items less would break the sort's precondition.
    std::stable_sort(names.begin(), names.end(), [&](const QString &a, const QString &b) {
        return HCUtility::sortLocalFilesAndFolder(a, b, root) < 0;
    });
    EXPECT_EQ(names, (QStringList{QStringLiteral("beta"), QStringLiteral("Alpha.txt"), QStringLiteral("Tool.app")}));

    // remote folders first, then files, each by path ignoring case
    HCUtility::setDirNodeSizeForFileWithParentFile(QStringLiteral("d"), QStringLiteral("0"), QStringLiteral("zeta"),
                                                   QStringLiteral("/remote"));
    // The rows sorted below carry nothing but a path, so whether one is a folder ("d") or a file
    // ("f") has to come from these records, kept by name and parent.
    HCUtility::setDirNodeSizeForFileWithParentFile(QStringLiteral("f"), QStringLiteral("9"), QStringLiteral("Alpha"),
                                                   QStringLiteral("/remote"));
    HCUtility::setDirNodeSizeForFileWithParentFile(QStringLiteral("f"), QStringLiteral("9"), QStringLiteral("beta"),
                                                   QStringLiteral("/remote"));
    QList<QVariantMap> rows;
    for (const char *name : {"beta", "zeta", "Alpha"})
        rows.append({{QStringLiteral("filePath"), QString::fromLatin1(name)}});
    std::stable_sort(rows.begin(), rows.end(), [](const QVariantMap &a, const QVariantMap &b) {
        return HCUtility::sortRemoteFilesAndFolder(a, b, QStringLiteral("/remote")) < 0;
    });
    QStringList order;
    for (const QVariantMap &row : rows)
        order.append(row.value(QStringLiteral("filePath")).toString());
    EXPECT_EQ(order, (QStringList{QStringLiteral("zeta"), QStringLiteral("Alpha"), QStringLiteral("beta")}));
    // This sort gets no parent argument, so the rows carry full paths.
    const QVariantMap zeta{{QStringLiteral("filePath"), QStringLiteral("/remote/zeta")}};
    const QVariantMap alpha{{QStringLiteral("filePath"), QStringLiteral("/remote/Alpha")}};
    // By name alone zeta would come after Alpha; -1 shows that the folder goes first here too.
    EXPECT_EQ(HCUtility::sortSearchedFiles(zeta, alpha), -1);
    EXPECT_EQ(HCUtility::sortSearchedFiles(alpha, alpha), 0);

    // This order heeds case: "a" is 97 and "B" is 66, so "a" comes later, unlike in
    // sortLocalFilesAndFolder.
    EXPECT_EQ(HCUtility::sortFiles(QStringLiteral("a"), QStringLiteral("B"), root), 1);
    EXPECT_EQ(HCUtility::sortFiles(QStringLiteral("B"), QStringLiteral("B"), root), 0);
    const QVariantMap x{{QStringLiteral("filePath"), QStringLiteral("/x")}};
    const QVariantMap upperY{{QStringLiteral("filePath"), QStringLiteral("/Y")}};
    // Case counts here as well, 'x' being 120 and 'Y' 89. Swapping the arguments has to flip the
    // sign.
    EXPECT_EQ(HCUtility::sortSnapshotObjects(x, upperY), 1);
    EXPECT_EQ(HCUtility::sortSnapshotObjects(upperY, x), -1);
    EXPECT_EQ(HCUtility::sortSnapshotObjects(x, x), 0);
}

TEST(HCUtilityFiles, FileTests)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    const QString file = root + QStringLiteral("/plain.txt");
    writeTestFile(file, "0123456789");
    QDir().mkpath(root + QStringLiteral("/folder"));
    QDir().mkpath(root + QStringLiteral("/Viewer.app/Contents"));
    // The sole file in this tree is a .DS_Store one level further down.
    QDir().mkpath(root + QStringLiteral("/onlyStore/sub"));
    writeTestFile(root + QStringLiteral("/onlyStore/sub/.DS_Store"), "x");

    EXPECT_TRUE(HCUtility::isFileExists(file));
    EXPECT_FALSE(HCUtility::isFileExists(QString()));
    EXPECT_FALSE(HCUtility::isFileExists(root + QStringLiteral("/missing")));
    // Despite its name this is true for a plain file and for a package, and false for a plain
    // folder or a missing path.
    EXPECT_TRUE(HCUtility::isMacDirectory(file));
    EXPECT_TRUE(HCUtility::isMacDirectory(root + QStringLiteral("/Viewer.app")));
    EXPECT_FALSE(HCUtility::isMacDirectory(root + QStringLiteral("/folder")));
    EXPECT_FALSE(HCUtility::isMacDirectory(root + QStringLiteral("/missing")));
    EXPECT_TRUE(HCUtility::isEmptyFolder(root + QStringLiteral("/folder")));
    // A missing folder counts as empty, so true does not prove that the folder exists.
    EXPECT_TRUE(HCUtility::isEmptyFolder(root + QStringLiteral("/missing")));
    EXPECT_FALSE(HCUtility::isEmptyFolder(root));
    // The search goes into subfolders and does not count .DS_Store, so a tree of nothing else
    // contains no file.
    EXPECT_FALSE(HCUtility::doesContainsFile(root + QStringLiteral("/onlyStore")));
    EXPECT_TRUE(HCUtility::doesContainsFile(root));
    // A path that is itself a file counts as containing one.
    EXPECT_TRUE(HCUtility::doesContainsFile(file));
    EXPECT_TRUE(HCUtility::hasReadPermissionForFile(file));
    EXPECT_TRUE(HCUtility::isFileExistsForAutoSync(file));
    EXPECT_FALSE(HCUtility::isFileExistsForAutoSync(root + QStringLiteral("/missing/x")));

    // Null and empty paths do nothing; neither may be taken for some folder and remove what is in
    // it.
    HCUtility::removeFile(QString());
    HCUtility::removeFile(QStringLiteral(""));
    EXPECT_TRUE(QFile::exists(file));
    // Removes the folder with its contents, the nested sub included.
    HCUtility::removeFolder(root + QStringLiteral("/onlyStore"));
    EXPECT_FALSE(QFile::exists(root + QStringLiteral("/onlyStore")));
}

TEST(HCUtilityFiles, PartialReads)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/ten");
    writeTestFile(file, "0123456789");
    // Two bytes remain after offset 8, so asking for 5 gives a short result and no failure.
    EXPECT_EQ(HCUtility::dataWithContentsOfFileAtOffsetWithSize(file, 8, 5), QByteArray("89"));
    EXPECT_EQ(HCUtility::dataWithContentsOfFileWithSize(file, 3), QByteArray("012"));
    EXPECT_EQ(HCUtility::dataWithContentsOfFileAtOffset(file, 4), QByteArray("456789"));
    // An offset right at the end gives empty data, which is a result; one byte further gives none
    // at all.
    EXPECT_EQ(HCUtility::dataWithContentsOfFileAtOffset(file, 10), QByteArray(""));
    EXPECT_FALSE(HCUtility::dataWithContentsOfFileAtOffset(file, 11).has_value());
    EXPECT_FALSE(HCUtility::dataWithContentsOfFileAtOffsetWithSize(file, -1, 2).has_value());
    EXPECT_FALSE(HCUtility::dataWithContentsOfFileWithSize(dir.path() + QStringLiteral("/missing"), 2).has_value());
    // a huge size asks for no more than the file holds
    EXPECT_EQ(HCUtility::dataWithContentsOfFileAtOffsetWithSize(file, 0, quint64(1) << 62)->size(), 10);
}

TEST(HCUtilityFiles, FolderSizesCountEveryChildOnce)
{
    TestEnvironment env;
    const QString folder = env.root() + QStringLiteral("/tree");
    for (int i = 0; i < 300; ++i)
        writeTestFile(folder + QStringLiteral("/f%1").arg(i), QByteArray(3, 'x'));
    writeTestFile(folder + QStringLiteral("/sub/inner"), QByteArray(100, 'y'));
    // A link to a folder inside the same tree: following it would count the 100 bytes of sub/inner
    // twice.
    QFile::link(folder + QStringLiteral("/sub"), folder + QStringLiteral("/linkToSub"));

    // 300 files of 3 bytes make 900, sub/inner adds 100, and the link adds the length of its
    // target path, not the size of what it points to.
    EXPECT_EQ(HCUtility::fastFolderSizeAtFSRef(folder),
              300u * 3 + 100 + quint64(QFileInfo(folder + QStringLiteral("/linkToSub")).symLinkTarget().size()));
    EXPECT_EQ(HCUtility::fastFolderSizeAtFSRef(env.root() + QStringLiteral("/missing")), 0u);
    // Unlike fastFolderSizeAtFSRef, which gives 0 for a missing folder, this one reports the
    // failure as an empty optional.
    EXPECT_FALSE(HCUtility::getFolderSize(env.root() + QStringLiteral("/missing")).has_value());
    EXPECT_EQ(HCUtility::calculateSizeOfFile(folder + QStringLiteral("/sub")), 100u);
    EXPECT_EQ(HCUtility::calculateSizeOfFile(folder + QStringLiteral("/f1")), 3u);
    EXPECT_EQ(HCUtility::calculateSizeOfFile(env.root() + QStringLiteral("/missing")), 0u);
    // 100 for the folder, 3 for the file and 0 for the missing path, which does not spoil the
    // total.
    EXPECT_EQ(HCUtility::calculateTotalSizeInArray({folder + QStringLiteral("/sub"), folder + QStringLiteral("/f2"),
                                                    env.root() + QStringLiteral("/missing")}),
              103u);

    // "/" is its volume's used space (the blocks kept for root are not
    // used), not a walk of its files
    const auto rootSize = HCUtility::getFolderSize(QStringLiteral("/"));
    ASSERT_TRUE(rootSize.has_value());
    const QStorageInfo rootVolume(QStringLiteral("/"));
    // Other processes may write to the disk between the two readings, so they are allowed to
    // differ by 64 MiB.
    EXPECT_NEAR(double(*rootSize), double(rootVolume.bytesTotal() - rootVolume.bytesFree()), 64.0 * 1024 * 1024);
}

TEST(HCUtilityFiles, ExclusionsMatchWholePathComponents)
{
    TestEnvironment env;
    const QString base = env.root() + QStringLiteral("/data");
    // "Doc" is also the start of "Documents", so a plain comparison of leading characters would
    // wrongly exclude the second folder.
    const QString docs = base + QStringLiteral("/Doc");
    // The sizes 10, 20 and 40 add up differently for each selection, so a total tells which files
    // were counted.
    writeTestFile(docs + QStringLiteral("/a"), QByteArray(10, 'a'));
    writeTestFile(base + QStringLiteral("/Documents/b"), QByteArray(20, 'b'));
    writeTestFile(base + QStringLiteral("/Documents/.hidden/c"), QByteArray(40, 'c'));

    // Each section maps a path to whether its exclusion is switched on. Documents/b is listed with
    // false and so must still be counted.
    const QVariantMap userEntry{
        {QStringLiteral("User specified Exclusion"), QVariantMap{{docs, true}}},
        {QStringLiteral("Default Exclusion"), QVariantMap{{docs, true}, {base + QStringLiteral("/Documents/b"), false}}},
    };
    // The outer dictionary holds each user's entry under the user name, with the switch for hidden
    // files beside it.
    const QVariantMap excluded{{QStringLiteral("ann"), userEntry}, {QStringLiteral("enableExcludeHiddenFilesKey"), true}};

    EXPECT_TRUE(HCUtility::shouldExcludeUserFileUserDictionary(docs + QStringLiteral("/a"), userEntry));
    EXPECT_TRUE(HCUtility::shouldExcludeUserFileUserDictionary(docs, userEntry));
    EXPECT_FALSE(HCUtility::shouldExcludeUserFileUserDictionary(base + QStringLiteral("/Documents/b"), userEntry));
    // The file "c" is not hidden itself; the hidden folder above it is enough.
    EXPECT_TRUE(HCUtility::shouldExcludeHiddenFileUserDictionary(QStringLiteral("/x/.hidden/c"), excluded));
    // The user's own entry lacks the switch, which counts as off.
    EXPECT_FALSE(HCUtility::shouldExcludeHiddenFileUserDictionary(QStringLiteral("/x/.hidden/c"), userEntry));

    // Of 70 bytes, Doc takes away 10 and the hidden folder 40, which leaves 20.
    EXPECT_EQ(HCUtility::calculateSizeOfFileForUserWithExcludedDictionary(base, QStringLiteral("ann"), excluded),
              QStringLiteral("20 bytes"));
    // Just the entry that is switched on counts: 10, not 30 with Documents/b.
    EXPECT_EQ(HCUtility::totalSizeOfDefaultExclusionForUserWithExcludedDictionary(QStringLiteral("ann"), excluded), 10u);
    EXPECT_EQ(HCUtility::totalSizeOfUserExclusionForUserWithExcludedDictionary(QStringLiteral("ann"), excluded), 10u);
    // A null user name finds no entry and gives 0, not an error.
    EXPECT_EQ(HCUtility::totalSizeOfUserExclusionForUserWithExcludedDictionary(QString(), excluded), 0u);
}

TEST(HCUtilityFiles, FileKindsAndDefaultExclusions)
{
    // The exclusion list checked at the end begins and finishes with folders in this environment's
    // home. Comparing string lists also checks their order.
    TestEnvironment env;
    // The flag selects the question: true asks for a video and false for an image. The capital
    // endings show that case is ignored.
    EXPECT_FALSE(HCUtility::isSupportedImageFileIsVideoFile(QStringLiteral("/a/b.JPG"), true));
    EXPECT_TRUE(HCUtility::isSupportedImageFileIsVideoFile(QStringLiteral("/a/b.MOV"), true));
    EXPECT_TRUE(HCUtility::isSupportedImageFileIsVideoFile(QStringLiteral("/a/b.JPG"), false));
    EXPECT_FALSE(HCUtility::isSupportedImageFileIsVideoFile(QStringLiteral("/a/b.psd"), false));
    // The same psd file that the call above turned down as an image is accepted here, so the two
    // functions go by different sets of endings.
    EXPECT_TRUE(HCUtility::isSupportedImage(QStringLiteral("/a/b.psd")));
    EXPECT_FALSE(HCUtility::isSupportedImage(QStringLiteral("/a/b")));

    // This system's caches, logs and trash; nothing of the other platform.
    EXPECT_EQ(HCUtility::getUserProfileSpecificDefaultExclude(),
              (QStringList{env.home() + QStringLiteral("/.cache"), QStringLiteral("/var/cache"), QStringLiteral("/var/log"),
                           env.home() + QStringLiteral("/.local/share/Trash")}));
}
