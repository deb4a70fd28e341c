/*
 * Checks the text, path, pattern and collection helpers, mostly with tables of input and expected
 * output. The pure functions need no setup; tests that touch files or volumes first build a
 * TestEnvironment and stay below its folders. Two groups go further: scrambled texts are sent
 * through a property list in both formats and back, and list archives are written and read again.
 * The running size total is state outside its dictionary, so the test that uses it resets it
 * first.
 */
#include "TestEnvironment.h"

#include "foundation/core/CollectionExtensions.h"
#include "foundation/core/HCRegExpMatcher.h"
#include "foundation/core/TextExtensions.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace TextExtensions;

TEST(TextExtensions, PathTests)
{
    EXPECT_TRUE(isChildOfFolder(QStringLiteral("/a/b"), QStringLiteral("/a/b/c")));
    // The two paths share their text up to "/a/b" but not the folder, so the match has to end at a
    // slash. A folder is not its own child either.
    EXPECT_FALSE(isChildOfFolder(QStringLiteral("/a/b"), QStringLiteral("/a/bc")));
    EXPECT_FALSE(isChildOfFolder(QStringLiteral("/a/b"), QStringLiteral("/a/b")));

    // The order of arguments is the reverse of isChildOfFolder: the longer path comes first. Equal
    // paths count here, and a slash at the end of the second is ignored.
    EXPECT_TRUE(isSuperStringOf(QStringLiteral("/a/b/c"), QStringLiteral("/a")));
    EXPECT_TRUE(isSuperStringOf(QStringLiteral("/a/b/c"), QStringLiteral("/a/b/c/")));
    EXPECT_TRUE(isSuperStringOf(QStringLiteral("/a/b/c"), QStringLiteral("/")));
    EXPECT_FALSE(isSuperStringOf(QStringLiteral("/a/b/c"), QStringLiteral("/x")));
    EXPECT_FALSE(isSuperStringOf(QStringLiteral("/a"), QStringLiteral("/a/b")));

    EXPECT_TRUE(isChildOfHiddenFolder(QStringLiteral("/home/x/.cache/f")));
    // Only a dot at the start of a component hides it; one inside the name does not.
    EXPECT_FALSE(isChildOfHiddenFolder(QStringLiteral("/home/x/a.b")));
    // The parent entry ".." is refused while a dot file passes, so this is no test for hidden
    // files.
    EXPECT_FALSE(fileVisible(QStringLiteral("/a/..")));
    EXPECT_TRUE(fileVisible(QStringLiteral("/a/.hidden")));

    // A leading slash belongs to the component removed: "/a/b/c" loses "/a" and keeps "/b/c",
    // while "a/b" loses "a/". With one component or none, nothing is left.
    const std::pair<const char *, const char *> removals[] = {
        {"/a/b/c", "/b/c"}, {"a/b", "b"}, {"/a", ""}, {"", ""}, {"/", ""}};
    for (const auto &[in, out] : removals)
        EXPECT_EQ(removeFirstPathComponent(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}

TEST(TextExtensions, SystemFilesAtTheRootAndOnVolumes)
{
    TestEnvironment env;
    const QString volumes = env.mountRoot();
    // At the root the match is for the entry itself, so "/usr" counts and "/usr/bin" does not.
    EXPECT_TRUE(isOSFile(QStringLiteral("/usr")));
    EXPECT_FALSE(isOSFile(QStringLiteral("/usr/bin")));
    EXPECT_TRUE(isOSFile(volumes + QStringLiteral("/Data/Desktop DB")));
    // On a volume the name right below the volume decides, and what lies deeper counts too, unlike
    // at the root. The volume itself is no system file.
    EXPECT_TRUE(isOSFile(volumes + QStringLiteral("/Data/tmp/x")));
    EXPECT_FALSE(isOSFile(volumes + QStringLiteral("/Data/Docs")));
    EXPECT_FALSE(isOSFile(volumes + QStringLiteral("/Data")));
}

TEST(TextExtensions, MissingFoldersOnTheWayUp)
{
    TestEnvironment env;
    QDir().mkpath(env.root() + QStringLiteral("/a"));
    QString highest;
    // Only /a exists, so b, c and d are all missing; the path reported is the topmost of them,
    // /a/b.
    EXPECT_TRUE(isAnyNonExistentDirectoryInPathDir(env.root() + QStringLiteral("/a/b/c/d"), env.root(), &highest));
    EXPECT_EQ(highest, env.root() + QStringLiteral("/a/b"));
    QDir().mkpath(env.root() + QStringLiteral("/a/b/c/d"));
    EXPECT_FALSE(isAnyNonExistentDirectoryInPathDir(env.root() + QStringLiteral("/a/b/c/d"), env.root()));
    // The stop folder itself is not tested.
    EXPECT_FALSE(isAnyNonExistentDirectoryInPathDir(env.root() + QStringLiteral("/gone"), env.root() + QStringLiteral("/gone")));
}

TEST(TextExtensions, TextOperations)
{
    // Brackets get a backslash, but the blank and the backslash already there stay as they are.
    EXPECT_EQ(posixPathForString(QStringLiteral("a(b) c\\d")), QStringLiteral("a\\(b\\) c\\d"));
    EXPECT_EQ(posixPathForString(QStringLiteral("`~!#&*[]?';<>")),
              QStringLiteral("\\`\\~\\!\\#\\&\\*\\[\\]\\?\\'\\;\\<\\>"));
    EXPECT_EQ(removeTrailingCharacter(QStringLiteral("ab")), QStringLiteral("a"));
    EXPECT_EQ(removeTrailingCharacter(QStringLiteral("")), QStringLiteral(""));
    EXPECT_EQ(removeLeadingCharacter(QStringLiteral("ab")), QStringLiteral("b"));
    EXPECT_EQ(trimFirstLastCharacters(QStringLiteral("[x]")), QStringLiteral("x"));
    // One character is both first and last, so the result is empty.
    EXPECT_EQ(trimFirstLastCharacters(QStringLiteral("x")), QStringLiteral(""));
    // Blanks, tabs and line feeds go from both ends in whatever order they stand; the blank inside
    // stays.
    EXPECT_EQ(trimCharactersAtFirstandLast(QStringLiteral(" \n x y\t\n")), QStringLiteral("x y"));
    // Each quote is doubled: the single one after a becomes two and the pair at the end becomes
    // four.
    EXPECT_EQ(escapeDoubleQuotes(QStringLiteral("a\"b\"\"")), QStringLiteral("a\"\"b\"\"\"\""));
    EXPECT_EQ(reverseString(QStringLiteral("abc")), QStringLiteral("cba"));

    EXPECT_EQ(subStringFromStringToString(QStringLiteral("a[b]c"), QStringLiteral("["), QStringLiteral("]")),
              QStringLiteral("b"));
    // A start mark that is not found, marks in the wrong order and a null mark all give empty
    // text, not the rest of the input.
    EXPECT_EQ(subStringFromStringToString(QStringLiteral("a[b]c"), QStringLiteral("{"), QStringLiteral("]")),
              QStringLiteral(""));
    EXPECT_EQ(subStringFromStringToString(QStringLiteral("a]b[c"), QStringLiteral("["), QStringLiteral("]")),
              QStringLiteral(""));
    EXPECT_EQ(subStringFromStringToString(QStringLiteral("a[b]c"), QString(), QStringLiteral("]")), QStringLiteral(""));
    // With the last argument true the search takes the last pair of marks, hence "b" and not "a".
    EXPECT_EQ(subStringFromStringToStringIsBackward(QStringLiteral("[a][b]"), QStringLiteral("["), QStringLiteral("]"), true),
              QStringLiteral("b"));

    // Negative numbers and texts that are no number show as 0. A fraction is cut off and not
    // rounded: "1000.7" gives "1,000".
    const std::pair<const char *, const char *> counts[] = {
        {"1234567", "1,234,567"}, {"12", "12"}, {"0", "0"}, {"-5", "0"}, {"abc", "0"}, {"", "0"}, {"1000.7", "1,000"}};
    for (const auto &[in, out] : counts)
        EXPECT_EQ(numberFormat(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}

TEST(TextExtensions, WildcardMatches)
{
    struct Case {
        const char *text;
        const char *pattern;
        bool matches;
    };
    // A pattern without wildcards is found anywhere, whatever the case. With wildcards the match
    // must reach the end of the text but may start later: "a?c" fits "xabc" and not "abcd". A lone
    // "?" is stricter and wants exactly one character; matching only at the end would also accept
    // "ab" through its "b". A backslash stands for itself.
    const Case cases[] = {
        {"/Users/x/MyDoc.txt", "doc", true},
        {"a", "?", true},
        {"ab", "?", false},
        {"", "?", false},
        {"report.TMP", "*.tmp", true},
        {"report.tmp.bak", "*.tmp", false},
        {"x\\y", "x\\y", true},
        {"abc", "b", true},
        {"abc", "a?c", true},
        {"xabc", "a?c", true},
        {"abcd", "a?c", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isStringMatchesExpression(QString::fromLatin1(c.text), QString::fromLatin1(c.pattern)), c.matches)
            << c.text << " ~ " << c.pattern;
    EXPECT_FALSE(isStringMatchesExpression(QStringLiteral("abc"), QString()));
}

TEST(TextExtensions, PercentEscapes)
{
    // The three forms escape more and more. The plain one keeps the slash and marks such as "_"
    // and "~", the share form also escapes the underscore, and the key form escapes the slash and
    // the remaining marks too, so a whole path fits into one component.
    struct Case {
        const char *text;
        const char *plain;
        const char *share;
        const char *key;
    };
    const Case cases[] = {
        {"a b/c", "a%20b/c", "a%20b/c", "a%20b%2Fc"},
        {"u_s-e.r!~*'()", "u_s-e.r!~*'()", "u%5Fs-e.r!~*'()", "u%5Fs%2De%2Er%21%7E%2A%27%28%29"},
        {";?:@&=$+{}<>,", "%3B%3F%3A%40%26%3D%24%2B%7B%7D%3C%3E%2C", "%3B%3F%3A%40%26%3D%24%2B%7B%7D%3C%3E%2C",
         "%3B%3F%3A%40%26%3D%24%2B%7B%7D%3C%3E%2C"},
        {"%#\\\"", "%25%23%5C%22", "%25%23%5C%22", "%25%23%5C%22"},
        {"é", "%C3%A9", "%C3%A9", "%C3%A9"},
        {"", "", "", ""},
    };
    for (const Case &c : cases) {
        // The table is UTF-8, and "é" has to arrive as one character to give its two bytes, C3 and
        // A9, as two escapes. Reading it as Latin-1 would give two characters and four escapes.
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(stringByAddingRFC3875PercentEscapesUsingEncoding(text), QString::fromLatin1(c.plain)) << c.text;
        EXPECT_EQ(stringByAddingRFC3875PercentEscapesUsingEncodingForShare(text), QString::fromLatin1(c.share)) << c.text;
        EXPECT_EQ(stringByAddingRFC3875PercentEscapesUsingEncodingForKey(text), QString::fromLatin1(c.key)) << c.text;
    }
    EXPECT_EQ(stringByReplacingRFC3875PercentEscapesUsingEncoding(QStringLiteral("a%20b")), QStringLiteral("a%20b"));
}

TEST(TextExtensions, SaveAndLoad)
{
    TestEnvironment env;
    const QString file = env.root() + QStringLiteral("/t.txt");
    EXPECT_TRUE(saveToFile(QStringLiteral("grüße"), file));
    EXPECT_EQ(loadStringFromFile(file), QStringLiteral("grüße"));
    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
    // The byte FF never occurs in UTF-8, so the file cannot be decoded. The result is null, the
    // same as for a missing file, and not a text with replacement characters.
    raw.write("\xff\xfe");
    raw.close();
    EXPECT_TRUE(loadStringFromFile(file).isNull());
    EXPECT_TRUE(loadStringFromFile(env.root() + QStringLiteral("/none")).isNull());
}

// Stored passwords are scrambled and written to property lists; every
// character must come back, in both forms of the file.
TEST(TextScramble, EveryCharacterComesBackFromAPropertyList)
{
    QVariantList scrambled;
    // Runs parallel to the scrambled list: entry i there was made from unit i here.
    QList<char16_t> units;
    for (int unit = 0; unit <= 0xffff; ++unit) {
        // Half of a surrogate pair is no character by itself. Skipping those 2048 values leaves
        // 63488 units.
        if (QChar::isSurrogate(char32_t(unit)))
            continue;
        units.append(char16_t(unit));
        scrambled.append(encryptedString(QString(QChar(char16_t(unit)))));
    }
    // Appended to the scrambled list only, so it is the last entry and the loop over the units
    // does not reach it.
    scrambled.append(encryptedString(QStringLiteral("中文密码 한국어 \u2000")));
    // XML text forbids most control characters while the binary form can hold them, so surviving
    // one format does not prove the other.
    for (const platform::PlistFormat format : {platform::PlistFormat::Xml, platform::PlistFormat::Binary}) {
        SCOPED_TRACE(format == platform::PlistFormat::Xml ? "xml" : "binary");
        QString error;
        const QVariantList back = platform::PropertyList::fromData(
                                      platform::PropertyList::toData(QVariantMap{{"Password", scrambled}}, format),
                                      &error)
                                      .toMap()
                                      .value("Password")
                                      .toList();
        // Has to be fatal: with a shorter list the loop below would read past its end.
        ASSERT_EQ(back.size(), scrambled.size()) << error.toStdString();
        int wrong = 0;
        // Stops after five failures, since one mistake in the scrambling could otherwise print
        // thousands of them.
        for (int i = 0; i < units.size() && wrong < 5; ++i) {
            if (decryptedString(back.at(i).toString()) != QString(QChar(units.at(i)))) {
                ADD_FAILURE() << "U+" << QString::number(units.at(i), 16).toStdString() << " comes back wrong";
                ++wrong;
            }
        }
        EXPECT_EQ(decryptedString(back.last().toString()), QStringLiteral("中文密码 한국어 \u2000"));
    }
}

TEST(RegularExpressions, MatchesCapturesAndCompileErrors)
{
    // Matching ignores case, and "^" still ties it to the start of the text, as the next line
    // shows.
    EXPECT_TRUE(matchedByPattern(QStringLiteral("Backup"), QStringLiteral("^back")));
    EXPECT_FALSE(matchedByPattern(QStringLiteral("xBackup"), QStringLiteral("^back")));
    EXPECT_EQ(substringMatchedByPattern(QStringLiteral("size: 42 KB"), QStringLiteral("[0-9]+")), QStringLiteral("42"));
    EXPECT_TRUE(substringMatchedByPattern(QStringLiteral("none"), QStringLiteral("[0-9]+")).isNull());
    // The match begins after two ASCII letters and contains two characters that take two bytes
    // each in UTF-8, so an offset or length counted in bytes would cut the result wrongly.
    EXPECT_EQ(substringMatchedByPattern(QStringLiteral("größe 7"), QStringLiteral("ö.e")), QStringLiteral("öße"));

    const auto parts = substringsCapturedByPattern(QStringLiteral("a-c"), QStringLiteral("(a)(b)?-(c)"));
    ASSERT_TRUE(parts.has_value());
    // The whole match comes first, then the groups. The optional (b) took no part and leaves an
    // empty text, which keeps (c) at index 3.
    EXPECT_EQ(*parts, (QStringList{QStringLiteral("a-c"), QStringLiteral("a"), QStringLiteral(""), QStringLiteral("c")}));
    EXPECT_FALSE(substringsCapturedByPattern(QStringLiteral("xyz"), QStringLiteral("(a)")).has_value());

    QString error;
    EXPECT_EQ(HCRegExpMatcher::regexWithPattern(QStringLiteral("(unclosed"), &error), nullptr);
    // Only the start is compared, because the rest of the message is the reason for the failure.
    EXPECT_TRUE(error.startsWith(QStringLiteral("Could not compile HCRegExp \"(unclosed\": "))) << error.toStdString();
    // A pattern that does not compile counts as no match.
    EXPECT_FALSE(matchedByPattern(QStringLiteral("x"), QStringLiteral("(unclosed")));
    const auto matcher = HCRegExpMatcher::regexWithPattern(QStringLiteral("(a)(b)"));
    ASSERT_NE(matcher, nullptr);
    // The count leaves out the whole match, unlike the list of captured texts above.
    EXPECT_EQ(matcher->groupCount(), 2);
}

TEST(RegularExpressions, ExclusionEntriesBecomePatterns)
{
    // A "?" becomes "*", while "_", "|" and the backslash get a backslash in front. A star is put
    // at each end unless one stands there: "*.tmp" gains only the last one, "**" stays as it is
    // and empty text gives a single star.
    const std::pair<const char *, const char *> cases[] = {
        {"*.tmp", "*.tmp*"}, {"a?b_c", "*a*b\\_c*"}, {"x|y", "*x\\|y*"}, {"a\\b", "*a\\\\b*"}, {"**", "**"}, {"", "*"}};
    for (const auto &[in, out] : cases)
        EXPECT_EQ(escapedPattern(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}

TEST(CollectionExtensions, ArraysAndPrefixes)
{
    using namespace CollectionExtensions;
    const QStringList roots = {QStringLiteral("/a/x"), QStringLiteral("/b/y")};
    EXPECT_EQ(objectWithPrefix(roots, QStringLiteral("/a/z/w")), QStringLiteral("/a/x"));
    EXPECT_EQ(objectWithPrefix(roots, QStringLiteral("/b/y/z")), QStringLiteral("/b/y"));
    // This path shares just the leading slash with both roots, and the first of them is returned.
    // An entry without that slash shares nothing with it, so the next line gets null.
    EXPECT_EQ(objectWithPrefix(roots, QStringLiteral("/c/d")), QStringLiteral("/a/x"));
    EXPECT_TRUE(objectWithPrefix({QStringLiteral("x/y")}, QStringLiteral("/c/d")).isNull());
    EXPECT_TRUE(objectWithPrefix(roots, QStringLiteral("c")).isNull());
    EXPECT_TRUE(objectWithPrefix({}, QStringLiteral("/a")).isNull());

    EXPECT_EQ(objectsWithPrefix(roots, QStringLiteral("/a")), std::optional<QStringList>(QStringList{QStringLiteral("/a/x")}));
    // A null prefix or an empty list gives no value at all, which is not the same as an empty
    // list.
    EXPECT_FALSE(objectsWithPrefix(roots, QString()).has_value());
    EXPECT_FALSE(objectsWithPrefix({}, QStringLiteral("/a")).has_value());

    QStringList withEmpties = {QStringLiteral("a"), QStringLiteral(""), QStringLiteral("b"), QStringLiteral("")};
    // The list is changed in place and the return value is the number of entries removed.
    EXPECT_EQ(filterEmptyEntries(withEmpties), 2);
    EXPECT_EQ(withEmpties, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));

    QVariantList list = {1, 4};
    insertObjectsFromArrayAtIndex(list, QVariantList{2, 3}, 1);
    EXPECT_EQ(list, (QVariantList{1, 2, 3, 4}));
    int one = 1;
    int equal = 1;
    const QList<int *> pointers = {&one};
    // The comparison is by address: the other variable also holds 1 but is not found.
    EXPECT_TRUE(containsObjectIdenticalTo(pointers, &one));
    EXPECT_FALSE(containsObjectIdenticalTo(pointers, &equal));

    // The two functions look in opposite directions: HasPrefix asks whether an entry starts with
    // the given text, fileHasPrefix whether the given path starts with an entry. The empty entry
    // must not count, or "/x" would match as well.
    const QSet<QString> set = {QStringLiteral(""), QStringLiteral("/a/b")};
    EXPECT_TRUE(HasPrefix(set, QStringLiteral("/a")));
    EXPECT_FALSE(HasPrefix(set, QStringLiteral("")));
    EXPECT_TRUE(fileHasPrefix(set, QStringLiteral("/a/b/c")));
    EXPECT_FALSE(fileHasPrefix(set, QStringLiteral("/x")));
    EXPECT_FALSE(fileHasPrefix(set, QStringLiteral("")));
}

TEST(CollectionExtensions, DictionariesAndTheRunningTotal)
{
    using namespace CollectionExtensions;
    const QVariantMap oldState = {{QStringLiteral("a"), true}, {QStringLiteral("b"), false}};
    const QVariantMap newState = {{QStringLiteral("a"), true}, {QStringLiteral("b"), true}, {QStringLiteral("c"), false}};
    // The result holds what is new or differs: a is unchanged and drops out, b changed, and c is
    // listed because it was added, although its value is false.
    EXPECT_EQ(modifiedEntriesInDictionary(oldState, newState),
              (QVariantMap{{QStringLiteral("b"), true}, {QStringLiteral("c"), false}}));

    const QVariantMap values = {{QStringLiteral("x"), QStringLiteral("1")}, {QStringLiteral("y"), QStringLiteral("0")}};
    EXPECT_EQ(allKeysThatContainValue(values, QStringLiteral("1")), QStringList{QStringLiteral("x")});
    EXPECT_EQ(allKeysThatDoNotContainValue(values, QStringLiteral("1")), QStringList{QStringLiteral("y")});

    QVariantMap selection = newState;
    filterUnselectedEntries(selection);
    EXPECT_EQ(selection.keys(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));

    setTotalSizeValue(0);
    QVariantMap sizes;
    setSizeObjectForKey(sizes, QStringLiteral("/f"), 100);
    // Setting the same size for the same key again must not count twice: the total is 100 + 5 =
    // 105, not 205.
    setSizeObjectForKey(sizes, QStringLiteral("/f"), 100);
    setSizeObjectForKey(sizes, QStringLiteral("/g"), 5);
    EXPECT_EQ(totalSizeValue(), 105.0);
}

TEST(CollectionExtensions, ArchivedListFilesAndRemovableMedia)
{
    using namespace CollectionExtensions;
    TestEnvironment env;
    const QString file = env.root() + QStringLiteral("/list.archive");
    const QVariantList list = {QStringLiteral("one"), 2, QVariantMap{{QStringLiteral("k"), QStringLiteral("v")}}};
    EXPECT_TRUE(writeToArchivedFileWithKey(list, file, QStringLiteral("Schedules")));
    // The mask picks out the write bits of group and others, and both must be clear.
    EXPECT_EQ(QFileInfo(file).permissions() & (QFile::WriteOther | QFile::WriteGroup), QFile::Permissions());
    EXPECT_EQ(initWithContentsOfArchivedFileWithKey(file, QStringLiteral("Schedules")), std::optional<QVariantList>(list));
    // A readable archive without the key gives an empty list, while a missing or broken file gives
    // no value, so a caller can tell the two apart.
    EXPECT_EQ(initWithContentsOfArchivedFileWithKey(file, QStringLiteral("Other")), std::optional<QVariantList>(QVariantList()));
    EXPECT_FALSE(initWithContentsOfArchivedFileWithKey(env.root() + QStringLiteral("/none"), QStringLiteral("Schedules")));
    QFile garbage(env.root() + QStringLiteral("/garbage"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not an archive");
    garbage.close();
    EXPECT_FALSE(initWithContentsOfArchivedFileWithKey(garbage.fileName(), QStringLiteral("Schedules")));

    // This test creates none of the three. The one below the mount root is dropped, and a path
    // that does not exist is no reason to drop the others.
    QStringList paths = {env.mountRoot() + QStringLiteral("/Stick/a"), env.root() + QStringLiteral("/local"),
                         QStringLiteral("/no/such/place")};
    filterRemovableMediaFilePaths(paths);
    EXPECT_EQ(paths, (QStringList{env.root() + QStringLiteral("/local"), QStringLiteral("/no/such/place")}));

    // No level of p/q/r has been made by this test, so the parents have to be created along the
    // way.
    createDirectoryHierarchyAtPath(env.root() + QStringLiteral("/p/q/r"));
    EXPECT_TRUE(isDir(env.root() + QStringLiteral("/p/q/r")));
}
