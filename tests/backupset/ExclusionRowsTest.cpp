/*
 * Exercises two tables of exclusion rows in memory, full paths and name patterns. Each test starts
 * from the same rows, changes or queries them through ExclusionRows, and checks the answers and
 * the resulting rows. Toggling or removing a full path hands back an optional notice, empty when
 * the change is refused; toggling, renaming or removing a pattern gives a bool. Row numbers are
 * positions, so an insertion or removal shifts the rows behind it.
 */
#include "ExclusionTestSupport.h"

#include "backupset/ExclusionDefaults.h"
#include "backupset/ExclusionRows.h"

#include <QDir>

namespace {

class ExclusionRows_ : public ExclusionStoreTest {
protected:
    // Tests address the full paths by number: 0 is a system path, 1 a profile path, 2 a user path
    // that is off and 3 a user path that is on. The base SetUp has to be called here, since
    // overriding it hides it from GoogleTest.
    void SetUp() override
    {
        ExclusionStoreTest::SetUp();
        rows.mExcludeFileDataSource() = {SourceListNode("/System", 1, true),
                                         SourceListNode(ExclusionDefaults::profileList().at(0), 1, true),
                                         SourceListNode("/Users/ann/Caf\u00e9", 0, true), SourceListNode("/mine", 1, true)};
        for (const QString &name : ExclusionDefaults::patterns())
            rows.partialExcludeTagValueArr().append(SourceListNode(name, 1));
        rows.partialExcludeTagValueArr().append(SourceListNode("report", 1));
        rows.partialExcludeTagValueArr().append(SourceListNode("draft", 0));
    }
    // User patterns sit behind the built-in ones, so their row depends on how many of those there
    // are. Tests look it up by name; -1 means not found.
    int patternRow(const QString &name) const
    {
        const auto &p = rows.partialExcludeTagValueArr();
        for (int i = 0; i < p.size(); ++i) {
            if (p.at(i).name() == name)
                return i;
        }
        return -1;
    }
    ExclusionRows rows;
};

TEST_F(ExclusionRows_, OnlyUserRowsCanBeRemoved)
{
    struct Case {
        int row;
        bool fullPath;
        bool pattern;
    };
    const int user = patternRow("report");
    for (const Case &c : QList<Case>{{-1, false, false}, {0, false, false}, {1, false, false}, {3, true, false},
                                      {4, false, false}, {user, true, true}}) {
        // The same number is tried on both tables. Row 4 lies just past the four full paths, and
        // user counts pattern rows, so the bound stops a true from being expected for a full path
        // that does not exist.
        EXPECT_EQ(rows.canRemoveFullPath(c.row), c.row < 4 && c.fullPath) << c.row;
        EXPECT_EQ(rows.canRemovePattern(c.row), c.pattern) << c.row;
    }
    EXPECT_FALSE(rows.removeFullPath(0).has_value());
    EXPECT_EQ(rows.mExcludeFileDataSource().size(), 4);
    const auto notice = rows.removeFullPath(3);
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(notice->object, "Remove");
    EXPECT_EQ(notice->userInfo, (QVariantMap{{"Remove", "/mine"}}));
    EXPECT_EQ(rows.mExcludeFileDataSource().size(), 3);
    // Row 0 is a built-in pattern. Refusing it shifts nothing, so user still points at "report" in
    // the next call.
    EXPECT_FALSE(rows.removePattern(0));
    EXPECT_TRUE(rows.removePattern(user));
    EXPECT_EQ(patternRow("report"), -1);
}

// Four rows and four paths give seven rows, because the accented path is already listed and only
// goes from 0 to 1. The home folder is put in front and moves the others down by one: the accented
// path from 2 to 3 and "/mine" from 3 to 4, with the new files behind them at 5 and 6.
TEST_F(ExclusionRows_, AddingAListedPathSwitchesItsRowOn)
{
    rows.addToExclusionList({"/Users/ann/Caf\u00e9", "/a*", QDir::homePath(), "/gone"});
    const auto &full = rows.mExcludeFileDataSource();
    // The folder first; the listed path switched on, not added again.
    ASSERT_EQ(full.size(), 7);
    EXPECT_EQ(full.at(0).name(), QDir::homePath());
    EXPECT_FALSE(full.at(0).isAFile());
    EXPECT_EQ(full.at(3).name(), "/Users/ann/Caf\u00e9");
    EXPECT_EQ(full.at(3).state(), 1);
    // "*" is a plain character: a new row, nothing else switched.
    EXPECT_EQ(full.at(5).name(), "/a*");
    EXPECT_EQ(full.at(6), SourceListNode("/gone", 1, true));
}

// Names that differ only by case, or by how an accent is written, are other
// files here: each gets a row of its own, and the listed row keeps its state.
TEST_F(ExclusionRows_, APathDifferingOnlyByCaseOrAccentIsAnotherRow)
{
    const QString home = QDir::homePath();
    // Becomes row 4, switched off, so that a wrong match with "/Projects" would show as a changed
    // state.
    rows.mExcludeFileDataSource().append(SourceListNode(home + "/projects", 0, true));
    // The last path writes the accent as "e" plus a combining mark, where row 2 has a single
    // character. All three are expected as files, so they follow in order at 5, 6 and 7.
    const QStringList added{home + "/Projects", "/users/ANN/cafe", "/Users/ann/Cafe\u0301"};
    rows.addToExclusionList(added);
    const auto &full = rows.mExcludeFileDataSource();
    ASSERT_EQ(full.size(), 5 + added.size());
    EXPECT_EQ(full.at(2), SourceListNode("/Users/ann/Caf\u00e9", 0, true));
    EXPECT_EQ(full.at(4), SourceListNode(home + "/projects", 0, true));
    for (int i = 0; i < added.size(); ++i)
        EXPECT_EQ(full.at(5 + i), SourceListNode(added.at(i), 1, true)) << added.at(i).toStdString();
}

// Switching off sends the same "Remove" object as deleting a row, but the row stays, with state 0.
// Switching on sends the path inside a list under "add".
TEST_F(ExclusionRows_, ToggleTellsTheTreesWhichWay)
{
    auto off = rows.toggleFullPath(3);
    ASSERT_TRUE(off.has_value());
    EXPECT_EQ(off->object, "Remove");
    EXPECT_EQ(rows.mExcludeFileDataSource().at(3).state(), 0);
    auto on = rows.toggleFullPath(3);
    ASSERT_TRUE(on.has_value());
    EXPECT_EQ(on->userInfo, (QVariantMap{{"add", QVariantList{"/mine"}}}));
    EXPECT_EQ(rows.mExcludeFileDataSource().at(3).state(), 1);
    // System rows are fixed while system files are excluded.
    EXPECT_FALSE(rows.isStateEnabled(0));
    EXPECT_FALSE(rows.toggleFullPath(0).has_value());
    // Row 1 is a default too, but a profile path, and the block on system rows does not reach it.
    EXPECT_TRUE(rows.isStateEnabled(1));
}

TEST_F(ExclusionRows_, NewItemIsReusedAndRenamingKeepsNamesUnique)
{
    const int first = rows.addPartialPath();
    EXPECT_EQ(rows.partialExcludeTagValueArr().at(first), SourceListNode("New Item", 1));
    // The first item still has its placeholder name, so a second call returns that row instead of
    // adding another.
    EXPECT_EQ(rows.addPartialPath(), first);
    const qsizetype count = rows.partialExcludeTagValueArr().size();

    struct Case {
        QVariant value;
        bool taken;
        QString name;
    };
    // The cases run in order on one row. A null value, blanks alone and a name already in use are
    // refused and leave "New Item". Then " notes " is accepted with its blanks kept, and so is
    // "Report", because the check for duplicates is case-sensitive.
    for (const Case &c : QList<Case>{{QVariant(), false, "New Item"},
                                      {QString("   "), false, "New Item"},
                                      {QString("report"), false, "New Item"},
                                      {QString(" notes "), true, " notes "},
                                      {QString("Report"), true, "Report"}}) {
        EXPECT_EQ(rows.renamePattern(first, c.value), c.taken) << c.value.toString().toStdString();
        EXPECT_EQ(rows.partialExcludeTagValueArr().at(first).name(), c.name);
    }
    EXPECT_EQ(rows.partialExcludeTagValueArr().size(), count);
    EXPECT_FALSE(rows.renamePattern(0, QString("mine")));
}

TEST_F(ExclusionRows_, TheLockFreezesOnlyThePatterns)
{
    rows.setShouldLockPartialExcludeChanges(true);
    // A user pattern is needed here: a built-in one refuses removal and renaming even without the
    // lock.
    const int user = patternRow("report");
    EXPECT_FALSE(rows.canAddPattern());
    EXPECT_FALSE(rows.canRemovePattern(user));
    EXPECT_FALSE(rows.isPatternNameEditable(user));
    EXPECT_FALSE(rows.isPatternStateEnabled());
    EXPECT_FALSE(rows.togglePattern(user));
    EXPECT_FALSE(rows.renamePattern(user, QString("x")));
    EXPECT_TRUE(rows.canRemoveFullPath(3));
    EXPECT_TRUE(rows.toggleFullPath(3).has_value());
}

TEST_F(ExclusionRows_, PatternSetHoldsActivePatternsEscaped)
{
    rows.partialExcludeTagValueArr() = {SourceListNode("a?c", 1), SourceListNode("draft", 0),
                                        SourceListNode("my_file", 1)};
    // Active patterns are wrapped in "*". Inside them "?" becomes "*", so "a?c" gives "*a*c*", and
    // "_" gets a backslash. "draft" is off and left out.
    const auto notice = rows.partialExcludeSetNotice();
    EXPECT_EQ(notice.object, "PartialExcludeSet");
    EXPECT_EQ(notice.userInfo, (QVariantMap{{"PartialExcludeSet", QVariantList{"*a*c*", "*my\\_file*"}}}));
}

} // namespace
