/*
 * Holds the real source tree and the build's libraries to the layer table, and tests the checks
 * themselves on small planted input. The tests of the real tree read the table and the known list
 * from the source folder, scan the includes, and pass the layer pairs found on to the link check.
 * They fail on a new violation and also on a listed one that no longer occurs. The planted cases
 * use the real table too, so a change to its layers can alter what they expect.
 */
#include "LayerCheck.h"
#include "LayerTable.h"
#include "TestFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// ADD_FAILURE marks the test failed but does not leave the function, so the caller goes on with
// empty text.
QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "cannot read " << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

// The path is joined from adjacent literals, so the build must define ORVANE_SOURCE_DIR as a
// quoted string.
LayerTable realTable()
{
    return LayerTable::parse(readText(QStringLiteral(ORVANE_SOURCE_DIR "/tests/layers/layers.txt")));
}

// Comparing the joined text with "" makes a failing test print the offending lines and not just
// their number.
std::string lines(const QStringList &list)
{
    return list.join(QLatin1Char('\n')).toStdString();
}

} // namespace

TEST(LayerTable, TheTableReadsWholeAndPointsOneWay)
{
    EXPECT_EQ(lines(realTable().errors()), "");
}

TEST(LayerTable, ABrokenTableIsRefusedWithTheReason)
{
    struct Case {
        const char *table;
        const char *reason;
    };
    // Each table has a single fault and must give exactly one error, so a fault that sets off
    // follow-on errors fails here as well. Only the start of the message is compared.
    const Case cases[] = {
        {"layer low: low\nlayer high: high\nhigh -> low\nlow -> high\n", "the table points back: "},
        {"layer low: low\nhigh -> low\n", "line 2: high is not a layer named above"},
        {"layer low: low\nlayer other: low\n", "line 2: folder low is already in layer low"},
        {"layer low: low\nlow = high\n", "line 2: neither a layer nor a dependency"},
    };
    for (const Case &c : cases) {
        const QStringList errors = LayerTable::parse(QString::fromUtf8(c.table)).errors();
        ASSERT_EQ(errors.size(), 1) << c.table << lines(errors);
        EXPECT_TRUE(errors[0].startsWith(QString::fromUtf8(c.reason))) << lines(errors);
    }
}

static KnownViolations knownViolations()
{
    return KnownViolations::parse(readText(QStringLiteral(ORVANE_SOURCE_DIR "/tests/layers/known-upward.txt")));
}

TEST(LayerIncludes, EveryIncludeUnderSrcIsAllowedByTheTableOrStillKnown)
{
    const IncludeScan scan = scanIncludes(QStringLiteral(ORVANE_SOURCE_DIR "/src"), realTable());
    // The prefix picks the include lines of the known list; its library lines would otherwise all
    // count as gone here.
    const KnownViolations::Difference difference = knownViolations().compare(scan.violations, QStringLiteral("src/"));
    EXPECT_EQ(lines(difference.added), "");
    EXPECT_EQ(lines(difference.gone), "") << "these lines of known-upward.txt no longer occur: remove them";
    // A scan that found no files would report no violations either. At least one edge between
    // layers shows that includes were really read.
    EXPECT_FALSE(scan.layerEdges.isEmpty());
}

TEST(LayerIncludes, EveryLibraryLinksWhatItsLayerIncludesAndNothingAbove)
{
    const LayerTable table = realTable();
    // Scanned again for the layer pairs alone; the violations of this scan belong to the test
    // above.
    const IncludeScan scan = scanIncludes(QStringLiteral(ORVANE_SOURCE_DIR "/src"), table);
    const QList<LibraryLinks> libraries = parseLibraryLinks(readText(QStringLiteral(ORVANE_LAYER_LINKS_FILE)));
    // With no libraries parsed there would be no link to refuse, and the check would prove
    // nothing.
    ASSERT_FALSE(libraries.isEmpty());
    const KnownViolations::Difference difference =
        knownViolations().compare(linkViolations(libraries, table, scan.layerEdges), QStringLiteral("library "));
    EXPECT_EQ(lines(difference.added), "");
    EXPECT_EQ(lines(difference.gone), "") << "these lines of known-upward.txt no longer occur: remove them";
}

// Only the window classes link the widgets: the foundation's windows, the
// custom views, the views and the shell. Everything under them, the session
// and the daemon link among them, builds and links without.
TEST(LayerLibraries, OnlyTheWindowLayersLinkTheWidgets)
{
    const QSet<QString> windowLibraries = {
        QStringLiteral("foundation_widgets"), QStringLiteral("ui"),     QStringLiteral("account"),
        QStringLiteral("backupset"),          QStringLiteral("backup"), QStringLiteral("restore"),
        QStringLiteral("localbackup"),        QStringLiteral("settings"), QStringLiteral("sync"),
        QStringLiteral("logs"),               QStringLiteral("shell")};
    QStringList seen;
    QStringList wrong;
    // Each row is a library name, a colon and its Qt targets parted by spaces. The target must
    // match as a whole entry, not as part of a longer name.
    for (const QString &row : readText(QStringLiteral(ORVANE_LAYER_QT_FILE)).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString name = row.section(QLatin1Char(':'), 0, 0);
        const bool widgets = row.section(QLatin1Char(':'), 1).split(QLatin1Char(' ')).contains(QStringLiteral("Qt6::Widgets"));
        seen << name;
        // Wrong in both directions: a lower library that links the widgets, and a window library
        // that does not.
        if (widgets != windowLibraries.contains(name))
            wrong << row;
    }
    // Two libraries from below the windows must be in the file, so that an empty or cut list
    // cannot pass.
    EXPECT_TRUE(seen.contains(QStringLiteral("session")) && seen.contains(QStringLiteral("daemonlink"))) << lines(seen);
    EXPECT_EQ(lines(wrong), "");
}

// The list of known lines only shrinks: a new violation and a listed line
// that no longer occurs both fail. Line numbers do not count, so an edit
// above a known include does not touch the list.
TEST(KnownViolations, ANewLineAndAVanishedLineAreBothNamed)
{
    const KnownViolations known = KnownViolations::parse(QStringLiteral(
        "# comment\n"
        "src/backup/A.cpp: #include \"shell/Main.h\": backup may not include shell\n"
        "src/backup/B.cpp: #include \"shell/Main.h\": backup may not include shell\n"
        "library backup links shell, but backup may not include shell\n"));
    // The report for A.cpp matches its listed line despite the ":12". C.cpp is not listed, so it
    // is added; B.cpp is listed but not reported, so it is gone. The library line falls outside
    // the prefix and appears in neither.
    const KnownViolations::Difference difference = known.compare(
        {QStringLiteral("src/backup/A.cpp:12: #include \"shell/Main.h\": backup may not include shell"),
         QStringLiteral("src/backup/C.cpp:3: #include \"shell/Main.h\": backup may not include shell")},
        QStringLiteral("src/"));
    EXPECT_EQ(lines(difference.added),
              "src/backup/C.cpp:3: #include \"shell/Main.h\": backup may not include shell");
    EXPECT_EQ(lines(difference.gone), "src/backup/B.cpp: #include \"shell/Main.h\": backup may not include shell");
}

// A small tree of sources checked against the real table: each case plants
// files and names what the check must report (nothing for an allowed tree).
TEST(LayerIncludes, APlantedTreeIsReportedByFileAndInclude)
{
    struct Case {
        const char *name;
        QList<QPair<const char *, const char *>> files;
        QStringList expected;
    };
    const QList<Case> cases = {
        {"upward include",
         {{"foundation/core/Planted.h", "#pragma once\n#include \"storage/sqlcipher/Deep.h\"\n"},
          {"storage/sqlcipher/Deep.h", "#pragma once\n"}},
         {"src/foundation/core/Planted.h:2: #include \"storage/sqlcipher/Deep.h\": "
          "foundation/core may not include storage/sqlcipher"}},
        {"downward, same-layer, system and commented includes",
         {{"storage/sqlcipher/Deep.cpp",
           "#include \"storage/sqlcipher/Deep.h\"\n#include \"foundation/core/Text.h\"\n"
           "#include <QString>\n// #include \"shell/OVMainController.h\"\n"},
          {"storage/sqlcipher/Deep.h", "#pragma once\n"},
          {"foundation/core/Text.h", "#pragma once\n"}},
         {}},
        {"folder of no layer",
         {{"newroom/Thing.cpp", "#include \"platform/Base.h\"\n"}, {"platform/Base.h", "#pragma once\n"}},
         {"src/newroom/Thing.cpp: its folder belongs to no layer of the table"}},
        {"view folder including the shell",
         {{"backup/Planted.cpp", "#include \"shell/Main.h\"\n"}, {"shell/Main.h", "#pragma once\n"}},
         {"src/backup/Planted.cpp:1: #include \"shell/Main.h\": backup may not include shell"}},
        {"sideways include not in the table",
         {{"restore/Planted.cpp", "#include \"backup/View.h\"\n"}, {"backup/View.h", "#pragma once\n"}},
         {"src/restore/Planted.cpp:1: #include \"backup/View.h\": restore may not include backup"}},
        {"listed sideways include",
         {{"backup/Planted.cpp", "#include \"backupset/Tree.h\"\n"}, {"backupset/Tree.h", "#pragma once\n"}},
         {}},
        {"session including a view folder",
         {{"session/Planted.cpp", "#include \"ui/Cell.h\"\n"}, {"ui/Cell.h", "#pragma once\n"}},
         {"src/session/Planted.cpp:1: #include \"ui/Cell.h\": session may not include ui"}},
        {"include of no file",
         {{"foundation/core/Text.cpp", "#include \"Text.h\"\n"}},
         {"src/foundation/core/Text.cpp:1: #include \"Text.h\" names no file under src/"}},
    };
    const LayerTable table = realTable();
    for (const Case &c : cases) {
        // A new folder for each case, removed at the end of the round, keeps one case's files out
        // of the next scan.
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        for (const auto &[path, text] : c.files)
            writeTestFile(root.filePath(QStringLiteral("src/") + QString::fromUtf8(path)), text);
        // The scan starts at the planted src folder, because the table names folders relative to
        // it.
        EXPECT_EQ(lines(scanIncludes(root.filePath(QStringLiteral("src")), table).violations), lines(c.expected))
            << c.name;
    }
}

TEST(LayerIncludes, ALibraryLinkingUpwardOrMissingALinkIsNamed)
{
    const LayerTable table = realTable();
    // Four made-up libraries with two faults: foundation_core links a layer it may not use, and
    // storage_rest lacks a link. The row that ends in "->" is a library with no links.
    const QList<LibraryLinks> libraries = parseLibraryLinks(QStringLiteral(
        "foundation_core: foundation/core -> foundation_log\n"
        "foundation_log: foundation/log -> \n"
        "storage_rest: storage/rest -> foundation_log\n"
        "storage_sqlcipher: storage/sqlcipher -> foundation_log\n"));
    // Both pairs start at storage/rest. Its library links foundation_log, which meets the second
    // pair, but from there no link leads to storage_sqlcipher, so the first is reported.
    const QSet<QPair<QString, QString>> edges = {{QStringLiteral("storage/rest"), QStringLiteral("storage/sqlcipher")},
                                                 {QStringLiteral("storage/rest"), QStringLiteral("foundation/log")}};
    // The report is sorted, which puts the "library" line before the "storage/rest" line.
    EXPECT_EQ(lines(linkViolations(libraries, table, edges)),
              "library foundation_core links foundation_log, but foundation/core may not include foundation/log\n"
              "storage/rest includes storage/sqlcipher, but library storage_rest does not link storage_sqlcipher");
}
