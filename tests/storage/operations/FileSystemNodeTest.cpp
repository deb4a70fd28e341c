/*
 * Checks FileSystemNode as a plain record: what its constructors fill in, how size texts turn into
 * byte counts, how its comparators order rows, and which fields an archive or a copy keeps. The
 * ordering tests build rows with a short helper, hand them to sortNodes with a pointer to a
 * comparator, and compare the resulting paths with a written-out list. The comparators are also
 * called directly on pairs and triples, because a sort over a few rows could pass with an
 * inconsistent order. The tests share no state, so they can run in any order.
 */
#include "storage/operations/FileSystemNode.h"

#include "platform/KeyedArchive.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

// Takes the kind second and lets the texts default, while the constructor wants path, size, date,
// kind and version. The texts are plain strings in both, so a swapped pair would compile and show
// up only as a wrong order.
FileSystemNode row(const QString &path, bool isAFile, const QString &size = QString(),
                   const QString &version = QString(), const QString &date = QString())
{
    return FileSystemNode(path, size, date, isAFile, version);
}

QStringList paths(const QList<FileSystemNode> &nodes)
{
    QStringList list;
    for (const FileSystemNode &node : nodes)
        list << node.fullPath();
    return list;
}

TEST(FileSystemNode, FiveArgumentRecordStartsWithDefaults)
{
    const FileSystemNode node("/a/b/c.txt", "1 KB", "01/02/2024 10:00:00", true, "3");
    EXPECT_EQ(node.relativePath(), "c.txt");
    EXPECT_EQ(node.checkBoxState(), 0);
    // An unmeasured size is an invalid variant, which stays apart from a measured 0. mSize has no
    // such state and starts at 0.
    EXPECT_FALSE(node.sizeInBytes().isValid());
    EXPECT_EQ(node.mSize(), 0);
    EXPECT_TRUE(node.canBackup());
    // The sixth argument sets canBackup; the five-argument form above leaves it true.
    EXPECT_FALSE(FileSystemNode("/x", "", "", false, "", false).canBackup());
}

TEST(FileSystemNode, ParsesSizeTexts)
{
    // Units step by 1024, so "1.5 KB" is 1.5 * 1024 = 1536, and a fraction of a byte is cut off:
    // 0.7 MB is 734003.2 and counts as 734003. Texts without a number and negative sizes give 0,
    // so a result of 0 does not tell an empty file from an unreadable text.
    const QList<QPair<QString, quint64>> cases = {
        {"1.5 KB", 1536},
        {"3 GB", 3ull * 1024 * 1024 * 1024},
        {"1 TB", 1024ull * 1024 * 1024 * 1024},
        {"12", 12},
        {"12 bytes", 12},
        {"0.5 KB", 512},
        {"0.7 MB", quint64(0.7 * 1024 * 1024)},
        {"--", 0},
        {"File/Folder is missing", 0},
        {"", 0},
        {"-3 KB", 0},
        {"  2 MB", 2 * 1024 * 1024},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FileSystemNode::getFileSize(c.first), c.second) << c.first.toStdString();
}

TEST(FileSystemNode, FilesSortBeforeFoldersByNameInBothDirections)
{
    QList<FileSystemNode> nodes{row("/b-folder", false), row("/a-file", true), row("/C-file", true), row("/a-folder", false)};
    FileSystemNode::sortNodes(nodes, &FileSystemNode::compareNameAscending);
    // Case is ignored: by character code "C" would come before "a", yet /a-file leads.
    EXPECT_EQ(paths(nodes), (QStringList{"/a-file", "/C-file", "/a-folder", "/b-folder"}));
    // Descending turns the names round within each kind, but files still come before folders, so
    // this is not the first list reversed.
    FileSystemNode::sortNodes(nodes, &FileSystemNode::compareNameDescending);
    EXPECT_EQ(paths(nodes), (QStringList{"/C-file", "/a-file", "/b-folder", "/a-folder"}));
}

// Every comparator must be a strict weak order: irreflexive, antisymmetric
// and transitive, with "same" transitive too, whatever the mix of rows.
TEST(FileSystemNode, EveryComparatorIsAStrictWeakOrder)
{
    // The rows mix kinds, units, a date that is no date, an empty date and a version that is no
    // number. The last row repeats the first, so two separate nodes have to compare as the same.
    const QList<FileSystemNode> nodes{
        row("/a", true, "10 KB", "2", "01/02/2024 10:00:00"),  row("/b", false, "5 KB", "1 KB", "01/01/2024 10:00:00"),
        row("/c", true, "0.5 KB", "7", "garbage"),              row("/d", false, "-", "--", "12/31/2023 23:59:59"),
        row("/e", true, "2 MB", "x", "01/02/2024 10:00:00"),   row("/F", false, "1 GB", "3 GB", ""),
        row("/a", true, "10 KB", "2", "01/02/2024 10:00:00"),
    };
    const QList<FileSystemNode::Comparator> comparators{
        &FileSystemNode::compare, &FileSystemNode::compareSizeAscending, &FileSystemNode::compareSizeDescending,
        &FileSystemNode::compareSizeForSearchAscending, &FileSystemNode::compareSizeForSearchDescending,
        &FileSystemNode::compareVersionForSearchAscending, &FileSystemNode::compareVersionForSearchDescending,
        &FileSystemNode::compareDateAscending, &FileSystemNode::compareDateDescending,
        &FileSystemNode::compareNameAscending, &FileSystemNode::compareNameDescending,
        &FileSystemNode::compareParentFolderPath,
    };
    for (qsizetype k = 0; k < comparators.size(); ++k) {
        SCOPED_TRACE(k);
        const auto cmp = comparators[k];
        for (const FileSystemNode &a : nodes) {
            EXPECT_EQ((a.*cmp)(a), FileSystemNode::OrderedSame);
            for (const FileSystemNode &b : nodes) {
                // The two results must be opposite numbers, which also forces OrderedSame to be 0.
                EXPECT_EQ(int((a.*cmp)(b)), -int((b.*cmp)(a)));
                for (const FileSystemNode &c : nodes) {
                    // Testing for "not descending" rather than "ascending" takes in chains with
                    // equal rows: if a equals b and b equals c, a may not come after c. Together
                    // with the mirrored pair above this makes sameness transitive.
                    if ((a.*cmp)(b) != FileSystemNode::OrderedDescending && (b.*cmp)(c) != FileSystemNode::OrderedDescending) {
                        EXPECT_NE((a.*cmp)(c), FileSystemNode::OrderedDescending);
                    }
                }
            }
        }
    }
}

TEST(FileSystemNode, ColumnsOrderRowsOfOneKind)
{
    QList<FileSystemNode> files{row("/big", true, "2 MB", "3", "01/03/2024 00:00:00"),
                                row("/half", true, "0.5 KB", "10", "01/01/2024 00:00:00"),
                                row("/one", true, "1 KB", "2", "01/02/2024 00:00:00")};
    FileSystemNode::sortNodes(files, &FileSystemNode::compareSizeForSearchAscending);
    EXPECT_EQ(paths(files), (QStringList{"/half", "/one", "/big"}));
    FileSystemNode::sortNodes(files, &FileSystemNode::compareVersionForSearchDescending);
    // Versions compare as numbers: 10, 3, 2. As texts, "10" would come last.
    EXPECT_EQ(paths(files), (QStringList{"/half", "/big", "/one"}));
    FileSystemNode::sortNodes(files, &FileSystemNode::compareDateAscending);
    EXPECT_EQ(paths(files), (QStringList{"/half", "/one", "/big"}));

    // Folders carry no version: their order stays as it was.
    QList<FileSystemNode> folders{row("/z", false, "", "9"), row("/y", false, "", "1"), row("/x", false, "", "5")};
    // The folders compare as the same, so this also needs sortNodes to be stable. Ordering by
    // version 1, 5, 9 would give /y, /x, /z.
    FileSystemNode::sortNodes(folders, &FileSystemNode::compareVersionForSearchAscending);
    EXPECT_EQ(paths(folders), (QStringList{"/z", "/y", "/x"}));
}

TEST(FileSystemNode, ArchiveAndCopyKeepNineFields)
{
    // The values differ from the defaults, such as canBackup false and check box state 1, so a
    // field that gets lost cannot pass unnoticed.
    FileSystemNode node("/a/b.txt", "1 KB", "01/02/2024 10:00:00", true, "4", false);
    node.setCheckBoxState(1);
    node.setSizeInBytes(qlonglong(1024));
    node.setMSize(1024);
    node.setEncFileName("enc");
    node.setFolderID("F1");
    node.setMpcName("/Mac");

    const QByteArray archive = platform::KeyedArchive::archive(QVariant::fromValue(node.encodeWithCoder()));
    QString error;
    const QVariant decoded = platform::KeyedArchive::unarchive(archive, QSet<QString>{FileSystemNode::kClassName},
                                                               QStringLiteral("root"), &error);
    // Stops here on a failed decode, since value() on an invalid variant would yield a default
    // object and bury the cause under many failed comparisons.
    ASSERT_TRUE(decoded.isValid()) << error.toStdString();
    // The decoded node and the copy go through the same checks, so a field added to one route has
    // to be added to the other.
    for (const FileSystemNode &back : {FileSystemNode::initWithCoder(decoded.value<platform::ArchivedObject>()), node.copyWithZone()}) {
        EXPECT_EQ(back.fullPath(), "/a/b.txt");
        EXPECT_EQ(back.relativePath(), "b.txt");
        EXPECT_EQ(back.fileSize(), "1 KB");
        EXPECT_EQ(back.modificationDate().toString(), "01/02/2024 10:00:00");
        EXPECT_EQ(back.fileVersion(), "4");
        EXPECT_TRUE(back.isAFile());
        EXPECT_FALSE(back.canBackup());
        EXPECT_EQ(back.checkBoxState(), 1);
        EXPECT_EQ(back.sizeInBytes().toLongLong(), 1024);
        // These four were set above and must not come through: mSize falls back from 1024 to 0 and
        // the texts come back null.
        EXPECT_EQ(back.mSize(), 0);
        EXPECT_TRUE(back.encFileName().isNull());
        EXPECT_TRUE(back.folderID().isNull());
        EXPECT_TRUE(back.mpcName().isNull());
    }
}

} // namespace
