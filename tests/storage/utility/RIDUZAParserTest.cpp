/*
 * Feeds single lines of listing output to the parser and checks the key and value pairs that come
 * out. A line is either bracketed columns, whose keys come from a column set picked by the option
 * number, or an element, whose keys are its attribute names. For either form the parser first
 * clears the handler it is given, then passes it one pair at a time, and reports success or
 * rejection in its return value. Some tests record the raw pairs, others use the real record
 * classes and read their accessors, and two call the entity decoder and the token locator
 * directly.
 */
#include "storage/utility/DeleteHandlerData.h"
#include "storage/utility/FileTransferData.h"
#include "storage/utility/FileTransferRateData.h"
#include "storage/utility/FolderSizeData.h"
#include "storage/utility/QuotaHandlerData.h"
#include "storage/utility/RIDUZAParser.h"
#include "storage/utility/RIDUZAParserDictionaryData.h"
#include "storage/utility/RenameHandlerData.h"
#include "storage/utility/SearchData.h"
#include "storage/utility/VersionData.h"
#include "storage/utility/ZarnFileListHandler.h"

#include <QList>
#include <QPair>

#include <gtest/gtest.h>

namespace {

// Records every key and value in the order the parser hands them over.
class RecordingHandler : public DataHandler {
public:
    // The value comes first in this callback but second in the stored pair. The key arrives as a
    // view, so toString copies it and the record does not depend on the parser's text staying
    // alive.
    void DataForKey(const QString &value, QStringView key) override { pairs.append(qMakePair(key.toString(), value)); }
    void ClearData() override
    {
        // Dropping the pairs lets a test prove that old content is gone, and the counter shows how
        // often the parser asked for it.
        pairs.clear();
        ++clears;
    }
    QList<QPair<QString, QString>> pairs;
    int clears = 0;
};

using Pairs = QList<QPair<QString, QString>>;

// One line with what the parser must make of it. The expected pairs are compared as a list, so
// their order matters as well as their content.
struct LineCase {
    const char *name;
    QString line;
    int option;
    // 0 means the line was parsed, even if it gave no pairs. -1 stands for a bracketed line with
    // too few columns or no column set, and for "[" or an empty line. -2 is for text in neither
    // form.
    int result;
    Pairs pairs;
};

TEST(RIDUZAParser, TurnsLinesIntoKeyValuePairs)
{
    // Columns are split only as often as there are keys, so the last one takes the rest: with two
    // keys, "[4096][2][a]b]" gives "2][a]b" for the second. Padding inside a column is kept.
    // Option 7 has ten keys but accepts nine columns, in which case cum_size is filled with a
    // padded zero between tot_sz and per.
    const QList<LineCase> cases = {
        {"folder size with padding", "[      4096][         2]", 6, 0,
         {{"folder_size", "      4096"}, {"files_count", "         2"}}},
        {"more fields than columns end in the last one", "[      4096][         2][a]b]", 6, 0,
         {{"folder_size", "      4096"}, {"files_count", "         2][a]b"}}},
        {"name holding a bracket", "[2024/01/01][  10][ 3][0][/a]b.txt]", 1, 0,
         {{"mod_time", "2024/01/01"}, {"size", "  10"}, {"file_ver", " 3"}, {"in_trash", "0"}, {"fname", "/a]b.txt"}}},
        {"progress line without cumulative size", "[0][1][2][3][50][9][8][F][/x.txt]", 7, 0,
         {{"offset", "0"}, {"size", "1"}, {"tottrf_sz", "2"}, {"tot_sz", "3"}, {"cum_size", "              0"},
          {"per", "50"}, {"rate_trf", "9"}, {"remain_time", "8"}, {"trf_type", "F"}, {"fname", "/x.txt"}}},
        {"too few columns", "[1][2]", 3, -1, {}},
        {"no column set", "[1][2]", 10, -1, {}},
        {"one character", "[", 1, -1, {}},
        {"empty line", "", 1, -1, {}},
        {"neither form", "ERROR: no such folder", 1, -2, {}},
        {"attributes in order, = kept in a value", "<item fname=\"a b=c\" size=\"10\"/>", 10, 0,
         {{"fname", "a b=c"}, {"size", "10"}}},
        {"element closed by > loses its last attribute", "<item fname=\"a\" size=\"10\">", 10, 0, {{"fname", "a"}}},
        {"entities decoded once", "<r fname=\"&amp;lt; &quot;q&quot; &#65;&#x41;\" />", 10, 0, {{"fname", "&lt; \"q\" AA"}}},
        {"slash inside quotes", "<r fname=\"/a/b/>c\" restype=\"F\" />", 10, 0, {{"fname", "/a/b/>c"}, {"restype", "F"}}},
        {"token too short for a value", "<r a= b=\"1\" />", 10, 0, {{"b", "1"}}},
        {"empty value", "<r a=\"\" />", 10, 0, {{"a", ""}}},
        {"bare element", "<tree>", 10, 0, {}},
    };
    for (const LineCase &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHandler handler;
        // A leftover pair must vanish even when the line is rejected, so the failing cases expect
        // an empty list and still count one clear.
        handler.pairs.append(qMakePair(QStringLiteral("stale"), QStringLiteral("value")));
        EXPECT_EQ(RIDUZAParser::ParseLineStrHandlerColumanOption(c.line, &handler, c.option), c.result);
        EXPECT_EQ(handler.clears, 1);
        EXPECT_EQ(handler.pairs, c.pairs);
    }
}

// The key is everything before the first equals sign, even if a quote has already been opened or
// closed there: a"x=y" gives the key a"x with an empty value, and a token that starts with the
// equals sign gives an empty key. A quote that never closes yields no pair, yet the line still
// returns 0.
TEST(RIDUZAParser, TokensWhoseEqualsSignComesAfterAQuote)
{
    const QList<LineCase> cases = {
        {"= inside quotes", "<r a\"x=y\" b=\"1\" />", 10, 0, {{"a\"x", ""}, {"b", "1"}}},
        {"quoted text before the key", "<r \"q\"k=\"v\" c=\"2\"/>", 10, 0, {{"\"q\"k", "v"}, {"c", "2"}}},
        {"empty key, lone ampersand", "<r =\"1\" z=\"&\" />", 10, 0, {{"", "1"}, {"z", "&"}}},
        {"unterminated quote ends the line", "<r k=\"unterminated />", 10, 0, {}},
        // A letter that folds to ASCII still names an entity.
        {"entity name with a folding letter", QString::fromUtf16(u"<r f=\"&apo\u017F;&AMP;\" />"), 10, 0, {{"f", "'&"}}},
    };
    for (const LineCase &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHandler handler;
        EXPECT_EQ(RIDUZAParser::ParseLineStrHandlerColumanOption(c.line, &handler, 10), c.result);
        EXPECT_EQ(handler.pairs, c.pairs);
    }
}

TEST(RIDUZAParser, RecordFilledLineAfterLineLeavesWhatCallersKeptAlone)
{
    // One record over many lines, as the listing readers use it: values
    // repeat, keys change order, fields come and go.
    const struct {
        // A null QString here means the line has no such attribute, while "" means the attribute
        // is present but empty, as size is in the last entry.
        QString line;
        QString fname;
        QString size;
        QString ref_id;
    } lines[] = {
        {"<item fname=\"a&amp;amp;\" size=\"10\" ref_id=\"1\" />", "a&amp;", "10", "1"},
        // The same text as the field held, but encoded: decoded again.
        {"<item fname=\"a&amp;\" size=\"10\" ref_id=\"22\" />", "a&", "10", "22"},
        {"<item ref_id=\"333\" other=\"x\" size=\"10\" fname=\"b\" />", "b", "10", "333"},
        {"<item size=\"7\" />", QString(), "7", QString()},
        {"<item fname=\"a longer name than before\" size=\"7\" ref_id=\"4\" />", "a longer name than before", "7", "4"},
        {"<item fname=\"c\" size=\"\" ref_id=\"4\" />", "c", "", "4"},
    };
    // The same record serves the whole loop on purpose. A fresh one per line would hide values
    // that survive from the line before.
    ZarnFileListHandler row;
    QStringList kept;
    QStringList expected;
    for (const auto &l : lines) {
        SCOPED_TRACE(l.line.toStdString());
        ASSERT_EQ(RIDUZAParser::ParseLineStrHandlerColumanOption(l.line, &row, 10), 0);
        EXPECT_EQ(row.fname(), l.fname);
        // Qt treats a null string and an empty one as equal, so the comparison above cannot tell a
        // missing attribute from an empty one. The null check does.
        EXPECT_EQ(row.fname().isNull(), l.fname.isNull());
        EXPECT_EQ(row.size(), l.size);
        EXPECT_EQ(row.size().isNull(), l.size.isNull());
        EXPECT_EQ(row.ref_id(), l.ref_id);
        EXPECT_EQ(row.ref_id().isNull(), l.ref_id.isNull());
        // What a caller took from an earlier line never changes.
        kept << row.fname() << row.size();
        expected << l.fname << l.size;
        // The whole history is compared after each line, not just the newest entry. If the record
        // reused a buffer that a caller still shares, the second line would turn the kept "a&amp;"
        // into "a&" and show up here.
        EXPECT_EQ(kept, expected);
    }
    // One-character values: usable like any other text.
    ASSERT_EQ(RIDUZAParser::ParseLineStrHandlerColumanOption(QStringLiteral("<item restype=\"F\" thumb=\"0\" />"), &row, 10), 0);
    // Appending to this copy must leave the record's own value at "F", which the check after it
    // confirms.
    QString type = row.restype();
    type += QStringLiteral("ile");
    EXPECT_EQ(type, "File");
    EXPECT_EQ(row.restype(), "F");
    // Terminated for callers that read it as a C string.
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t *>(row.thumb().utf16())), "0");
}

TEST(RIDUZAParser, DecodesEntitiesAsOnePass)
{
    // Decoded output is not scanned again, so "&amp;amp;" stops at "&amp;". Names match in either
    // case, and a numeric entity at the end of the text needs no semicolon. Unknown or malformed
    // entities stay as written, code 0 becomes the replacement character, and 128512 (hex 1F600)
    // needs two UTF-16 units.
    const QList<QPair<QString, QString>> cases = {
        {"no entity", "no entity"},
        {"&AMP;&Lt;&gT;&apos;", "&<>'"},
        {"&amp;amp;", "&amp;"},
        {"&#65;&#x41;&#X41", "AAA"},
        {"&#q1;rest", "&#q1;rest"},
        {"&#x;", "&#x;"},
        {"&#128512;", QString::fromUcs4(U"\U0001F600")},
        {"&#0;", QString(QChar::ReplacementCharacter)},
        {"&copy; x", "&copy; x"},
        {"tail &", "tail &"},
        {"a & b &amp; c", "a & b &amp; c"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RIDUZAParser::stringByDecodingXMLEntities(c.first), c.second) << c.first.toStdString();
}

TEST(RIDUZAParser, LocatesTokenEnds)
{
    // The result is the index just after the separator that ends the token. From 3 the space at 7
    // is skipped because it is quoted, so the space at 10 gives 11; from 11 the slash at 16 gives
    // 17. Starting at that slash or at the closing bracket gives 0, and starting at the length,
    // 18, gives -1.
    const QString line = "<r a=\"x y\" b=\"2\"/>";
    EXPECT_EQ(RIDUZAParser::LocateNextDataLocationFromLocation(line, 0), 3);
    EXPECT_EQ(RIDUZAParser::LocateNextDataLocationFromLocation(line, 3), 11);
    EXPECT_EQ(RIDUZAParser::LocateNextDataLocationFromLocation(line, 11), 17);
    EXPECT_EQ(RIDUZAParser::LocateNextDataLocationFromLocation(line, 16), 0);
    EXPECT_EQ(RIDUZAParser::LocateNextDataLocationFromLocation(line, 17), 0);
    EXPECT_EQ(RIDUZAParser::LocateNextDataLocationFromLocation(line, 18), -1);
    // The end of the text counts as a separator too: five characters give 6, one more than the
    // length, so a caller must not index with the result unchecked.
    EXPECT_EQ(RIDUZAParser::LocateNextDataLocationFromLocation(QStringLiteral("a=\"1\""), 0), 6);
    EXPECT_EQ(RIDUZAParser::HeadderForType(-1), nullptr);
    // Type 10 has no column set, which is why the tests can use it for element lines, and why
    // "[1][2]" with option 10 is rejected.
    EXPECT_EQ(RIDUZAParser::HeadderForType(10), nullptr);
    EXPECT_EQ(RIDUZAParser::HeadderForType(3)->join(','), "mod_time,size,ver");
}

TEST(RIDUZAParser, WebFormSkipsDocumentAndTreeLines)
{
    // This entry point turns away the declaration and both tree tags with -2, whereas the general
    // one accepts "<tree>" and returns 0 with no pairs.
    RecordingHandler handler;
    EXPECT_EQ(RIDUZAParser::xmlWebParseStringDataHandler(QStringLiteral("<?xml version=\"1.0\" ?>"), &handler), -2);
    EXPECT_EQ(RIDUZAParser::xmlWebParseStringDataHandler(QStringLiteral("<tree a=\"1\" >"), &handler), -2);
    EXPECT_EQ(RIDUZAParser::xmlWebParseStringDataHandler(QStringLiteral("</tree>"), &handler), -2);
    EXPECT_EQ(RIDUZAParser::xmlWebParseStringDataHandler(QStringLiteral("<f a=\"1\" />"), &handler), 0);
}

TEST(RIDUZAParser, RecordsKeepTheirOwnKeys)
{
    ZarnFileListHandler row;
    ASSERT_EQ(RIDUZAParser::ParseLineStrHandlerColumanOption(
                  QStringLiteral("<item restype=\"F\" fname=\"a&amp;b.txt\" size=\"12\" file_ver=\"3\" "
                                 "mod_time=\"2024/01/02 03:04:05\" thumb=\"0\" in_trash=\"1\" ref_id=\"99\" other=\"x\" />"),
                  &row, 10),
              0);
    EXPECT_EQ(row.fname(), "a&b.txt");
    EXPECT_EQ(row.restype(), "F");
    EXPECT_EQ(row.ref_id(), "99");
    EXPECT_EQ(row.in_trash(), "1");
    // A rejected line leaves the record cleared.
    EXPECT_EQ(RIDUZAParser::ParseLineStrHandlerColumanOption(QStringLiteral("garbage"), &row, 10), -2);
    EXPECT_TRUE(row.fname().isNull());

    QuotaHandlerData quota;
    RIDUZAParser::ParseLineStrHandlerColumanOption(QStringLiteral("<q usedquota=\"5\" filecount=\"2\" totalquota=\"9\" />"), &quota, 10);
    EXPECT_EQ(quota.usedQuota(), "5");
    EXPECT_EQ(quota.totalFilesCount(), "2");
    EXPECT_EQ(quota.totalQuota(), "9");
    // Column set 5 fills the same fields as the attributes did, but carries no total. The 9 from
    // the previous line must therefore be gone, not left standing.
    RIDUZAParser::ParseLineStrHandlerColumanOption(QStringLiteral("[  7][  1]"), &quota, 5);
    EXPECT_EQ(quota.usedQuota(), "  7");
    EXPECT_TRUE(quota.totalQuota().isNull());

    VersionData version;
    // The file name is set by the caller rather than by the line, so clearing the record during
    // the parse must not touch it.
    version.setFileName("kept");
    RIDUZAParser::ParseLineStrHandlerColumanOption(QStringLiteral("[2024/01/01][  1536][ 4]"), &version, 3);
    // The size is converted to a number despite its leading spaces, while the version keeps its
    // padding as text.
    EXPECT_EQ(version.SizeinBytes(), 1536.0);
    EXPECT_EQ(version.version(), " 4");
    EXPECT_EQ(version.fileName(), "kept");

    RenameHandlerData rename;
    RIDUZAParser::ParseLineStrHandlerColumanOption(QStringLiteral("<r op_status=\"fail\" oldname=\"a\" newname=\"b\" desc=\"exists\" />"), &rename, 10);
    EXPECT_EQ(rename.errDesc(), "exists");
    EXPECT_EQ(rename.newName(), "b");

    SearchData search;
    RIDUZAParser::ParseLineStrHandlerColumanOption(QStringLiteral("[t][1][2][0][/n][5][/old]"), &search, 8);
    EXPECT_EQ(search.FileIndex(), "5");
    EXPECT_EQ(search.FilePathOld(), "/old");

    FileTransferData transfer;
    RIDUZAParser::ParseLineStrHandlerColumanOption(QStringLiteral("[0][1][2][3][4][5][6][7][U][F9][Mac][enc][/a.txt]"), &transfer, 0);
    EXPECT_EQ(transfer.folder_id(), "F9");
    // The description has its own order, not that of the columns: "enc" is the twelfth column and
    // comes before "Mac", the eleventh. The time stays blank for this line.
    EXPECT_EQ(transfer.description(), "mModTime  \nmEncFile enc \nmMPCName Mac \nmFolderID F9");

    FileTransferRateData rate;
    RIDUZAParser::ParseLineStrHandlerColumanOption(QStringLiteral("<rate trf_type=\"up\" trf_rate=\"12.5\" />"), &rate, 10);
    EXPECT_EQ(rate.FileTransferRate(), "12.5");

    DeleteHandlerData deleted;
    RIDUZAParser::ParseLineStrHandlerColumanOption(QStringLiteral("[del][/a]"), &deleted, 4);
    EXPECT_EQ(deleted.operationStatus(), "del");
    EXPECT_EQ(deleted.fileName(), "/a");
}

TEST(RIDUZAParser, DictionaryRecordStartsWithNoDictionary)
{
    RIDUZAParserDictionaryData record;
    // Before any parse there is no map to store into, so this pair is discarded instead of
    // creating one. The parse that follows brings the map into being.
    record.DataForKey("dropped", u"message");
    EXPECT_FALSE(record.hasDictionary());
    RIDUZAParser::ParseLineStrHandlerColumanOption(QStringLiteral("<r message=\"SUCCESS\" desc=\"new\" />"), &record, 10);
    EXPECT_EQ(record.dataDictionary(), (QVariantMap{{"message", "SUCCESS"}, {"desc", "new"}}));
    // A null value removes the key rather than storing an empty entry.
    record.DataForKey(QString(), u"desc");
    EXPECT_EQ(record.dataDictionary(), (QVariantMap{{"message", "SUCCESS"}}));
}

} // namespace
