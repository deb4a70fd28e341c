/*
 * Checks that pages of search results survive archiving: first the byte form alone, through encode
 * and decode, then the files kept for an engine under a page index. Both halves build on the same
 * sample rows and one field-by-field comparison, which also pins the fields that are meant to be
 * lost. A page that cannot be decoded has neither identifier nor rows, while a page without a file
 * reads as no page, and the tests hold these two answers apart.
 */
#include "restore/SearchPageArchive.h"

#include "TestAccount.h"
#include "TestEnvironment.h"

#include "storage/operations/ZarnSearchController.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Every field the archive keeps, and those it does not.
FileSystemNode node(const QString &path, bool isFile, const QVariant &date, const QVariant &bytes, qint64 state = 0)
{
    FileSystemNode n(path, isFile ? QStringLiteral("2.05 KB") : QStringLiteral("-"), date, isFile,
                     QStringLiteral("3"));
    n.setCheckBoxState(state);
    n.setSizeInBytes(bytes);
    // This and the next three fields are not archived. They get non-empty values so that the
    // comparison, which expects 0 and empty texts after reading back, fails if one of them is kept
    // after all.
    n.setMSize(2048);
    n.setEncFileName(QStringLiteral("enc"));
    n.setFolderID(QStringLiteral("F1"));
    n.setMpcName(QStringLiteral("Mac"));
    return n;
}

QList<FileSystemNode> sampleRows()
{
    FileSystemNode noBackup = node(QStringLiteral("/Mac/b.txt"), true, QVariant(), QStringLiteral("12"));
    noBackup.setCanBackup(false);
    // A default node whose size text is empty but not null; the comparison checks isNull as well,
    // because an empty and a null QString are equal under ==.
    FileSystemNode bare;
    bare.setFileSize(QString(""));
    // Between them the rows vary the variant types: the date is text, a null text, a QDateTime or
    // invalid, and the size a number, -1, text or invalid. Check states 1, 0 and -1 and a path
    // outside Latin-1 are covered too.
    return {
        node(QStringLiteral("/Mac/Docs/a.txt"), true, QStringLiteral("01/15/2024 10:00:00"), qint64(2048)),
        node(QStringLiteral("/Mac/Docs/"), false, QString(), QVariant(), 1),
        node(QStringLiteral("/Mac/Ünïcode ☃ 名前.txt"), true,
             QDateTime(QDate(2024, 1, 15), QTime(10, 0), QTimeZone::utc()), qint64(-1), -1),
        noBackup,
        bare,
    };
}

void expectSameArchivedFields(const QList<FileSystemNode> &back, const QList<FileSystemNode> &rows)
{
    ASSERT_EQ(back.size(), rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const FileSystemNode &a = back.at(i);
        const FileSystemNode &b = rows.at(i);
        EXPECT_EQ(a.fullPath(), b.fullPath());
        EXPECT_EQ(a.relativePath(), b.relativePath());
        EXPECT_EQ(a.fileSize(), b.fileSize());
        EXPECT_EQ(a.fileSize().isNull(), b.fileSize().isNull());
        EXPECT_EQ(a.fileVersion(), b.fileVersion());
        EXPECT_EQ(a.modificationDate(), b.modificationDate());
        EXPECT_EQ(a.isAFile(), b.isAFile());
        EXPECT_EQ(a.canBackup(), b.canBackup());
        EXPECT_EQ(a.checkBoxState(), b.checkBoxState());
        // Compared as numbers because one row gives its size as the text 12. Validity is checked
        // apart, since toLongLong makes 0 of an invalid variant and would hide a lost or invented
        // size.
        EXPECT_EQ(a.sizeInBytes().toLongLong(), b.sizeInBytes().toLongLong());
        EXPECT_EQ(a.sizeInBytes().isValid(), b.sizeInBytes().isValid());
        // Not archived, as in the keyed-archive form.
        EXPECT_EQ(a.mSize(), 0);
        EXPECT_TRUE(a.encFileName().isEmpty());
        EXPECT_TRUE(a.folderID().isEmpty());
        EXPECT_TRUE(a.mpcName().isEmpty());
    }
}

} // namespace

TEST(SearchPageArchiveForm, PagesComeBackWithTheArchivedFieldsAndTheirIdentifier)
{
    // The empty list still has to bring its identifier back, which is what tells a page without
    // results from one that could not be decoded.
    for (const QList<FileSystemNode> &rows : {sampleRows(), QList<FileSystemNode>()}) {
        SCOPED_TRACE(rows.size());
        const SearchPageArchive::Page page = SearchPageArchive::decode(SearchPageArchive::encode(-7, rows));
        ASSERT_TRUE(page.refId.has_value());
        EXPECT_EQ(*page.refId, -7);
        expectSameArchivedFields(page.rows, rows);
    }
}

// A page cut short, grown or bent anywhere reads as a page without rows,
// never as some of them.
TEST(SearchPageArchiveForm, DamagedPagesShowNoRows)
{
    const QByteArray good = SearchPageArchive::encode(1000, sampleRows());
    QList<std::pair<QString, QByteArray>> damaged;
    for (qsizetype size = 0; size < good.size(); ++size)
        damaged.append({QStringLiteral("cut at %1").arg(size), good.left(size)});
    damaged.append({QStringLiteral("trailing bytes"), good + QByteArray("x")});
    QByteArray magic = good;
    magic[0] = 'X';
    damaged.append({QStringLiteral("another magic"), magic});
    // Byte 15 closes the header and the rows start at 16, with numbers stored low byte first. The
    // count of 5 becomes at least 0x7f000005, over two billion rows, which the decoder must
    // refuse.
    QByteArray count = good;
    count[15] = char(0x7f); // the row count's high byte
    damaged.append({QStringLiteral("a count beyond the bytes"), count});
    // The path length starts at 16 + 1 + 8 = 25, and fe ff ff ff read low byte first is -2.
    QByteArray length = good;
    // The first row's path length (after the flag byte and the check state) made -2.
    for (int i = 0; i < 4; ++i)
        length[16 + 1 + 8 + i] = char(i == 0 ? 0xfe : 0xff);
    damaged.append({QStringLiteral("a negative text length"), length});
    damaged.append({QStringLiteral("not a page"), QByteArray("bplist00 but not a keyed archive")});
    for (const auto &[what, bytes] : damaged) {
        SCOPED_TRACE(what.toStdString());
        const SearchPageArchive::Page page = SearchPageArchive::decode(bytes);
        EXPECT_FALSE(page.refId.has_value());
        EXPECT_TRUE(page.rows.isEmpty());
    }
    // A value type the form does not know.
    QList<FileSystemNode> one{node(QStringLiteral("/a"), true, QVariant(), QVariant())};
    QByteArray unknown = SearchPageArchive::encode(0, one);
    unknown[unknown.size() - 2] = char(9);
    EXPECT_FALSE(SearchPageArchive::decode(unknown).refId.has_value());
}

class SearchPageArchiveTest : public ::testing::Test {
protected:
    void SetUp() override { setUpTestAccount(TestAccount::Standard); }

    TestEnvironment env;
    ZarnSearchController engine;
};

TEST_F(SearchPageArchiveTest, PagesAreKeptPerIndexReadableOnlyByTheUser)
{
    const QList<FileSystemNode> rows = sampleRows();
    {
        SearchPageArchive archive;
        EXPECT_FALSE(archive.read(&engine, 0).has_value()) << "no page archived yet";
        archive.write(&engine, 0, 0, rows);
        // Two rows here and two in the write after it, so a stale page would have the right count
        // and the comparison of fields is what gives it away.
        archive.write(&engine, 1, 1000, rows.mid(0, 2));
        // Asked again from the same identifier: the later rows replace the earlier.
        archive.write(&engine, 1, 1000, rows.mid(3));
        // Read back while the files may still be on their way.
        const std::optional<SearchPageArchive::Page> first = archive.read(&engine, 0);
        ASSERT_TRUE(first.has_value());
        expectSameArchivedFields(first->rows, rows);
        const std::optional<SearchPageArchive::Page> second = archive.read(&engine, 1);
        ASSERT_TRUE(second.has_value());
        EXPECT_EQ(second->refId, 1000);
        expectSameArchivedFields(second->rows, rows.mid(3));
        // Waiting before the scope ends matters: the next archive has nothing in memory and
        // depends on the files being complete.
        EXPECT_TRUE(archive.waitForWrites());
    }
    // On disk, from a fresh archive: the same pages, one file each, 0600.
    SearchPageArchive archive;
    expectSameArchivedFields(archive.read(&engine, 1)->rows, rows.mid(3));
    EXPECT_EQ(archive.read(&engine, 0)->refId, 0);
    EXPECT_EQ(QDir(engine.mTempSearchFolder()).entryList(QDir::Files), (QStringList{"search_0", "search_1"}));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(engine.getAbsFileNameFromIndex(0)).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(archive.read(&engine, 2).has_value());

    // A file that exists but cannot be read shows no rows; it is not asked again.
    QFile bad(engine.getAbsFileNameFromIndex(2));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("garbage");
    bad.close();
    // The same archive just answered nothing for index 2, so a missing page must not be
    // remembered: once a file is there, its state decides.
    const std::optional<SearchPageArchive::Page> unreadable = archive.read(&engine, 2);
    ASSERT_TRUE(unreadable.has_value());
    EXPECT_TRUE(unreadable->rows.isEmpty());
    EXPECT_FALSE(unreadable->refId.has_value());
    // Nor is a FIFO in a page's place waited on.
    ASSERT_EQ(::mkfifo(QFile::encodeName(engine.getAbsFileNameFromIndex(4)).constData(), 0600), 0);
    // The FIFO has no writer, so an ordinary blocking open for reading would hang the test here.
    const std::optional<SearchPageArchive::Page> fifo = archive.read(&engine, 4);
    ASSERT_TRUE(fifo.has_value());
    EXPECT_TRUE(fifo->rows.isEmpty());
}

TEST_F(SearchPageArchiveTest, APageInTheKeyedArchiveFormStillReads)
{
    engine.createTempSearchFolder();
    // dumpSearchInfoFileWithRefId takes no page index, so the engine's current page is set first,
    // to the same 3 the archive is asked for below.
    engine.setMCurrentPageIndex(3);
    const QList<FileSystemNode> rows = {sampleRows().at(0), sampleRows().at(3)};
    QVariantList archived;
    for (const FileSystemNode &row : rows)
        archived.append(QVariant::fromValue(row.encodeWithCoder()));
    ASSERT_TRUE(engine.dumpSearchInfoFileWithRefId(archived, 3000));
    SearchPageArchive archive;
    const std::optional<SearchPageArchive::Page> page = archive.read(&engine, 3);
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->refId, 3000);
    expectSameArchivedFields(page->rows, rows);
}
