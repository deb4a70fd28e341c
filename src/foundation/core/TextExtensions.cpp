/*
 * Holds free functions on texts and paths: a reversible scramble, path tests, trimming and
 * escaping, wildcard and regular expression matching, and UTF-8 file access. Path walks
 * standardize their starting path and climb one component at a time through parentPath(). The
 * regular expression helpers compile a fresh matcher on each call. Several functions use a null
 * text for failure and a non-null empty one for an empty result, so callers must keep the two
 * apart.
 */
#include "foundation/core/TextExtensions.h"

#include "foundation/core/HCRegExpMatcher.h"
#include "foundation/core/TextFormat.h"
#include "platform/AtomicFile.h"
#include "platform/MountRoot.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>

#include <cmath>

namespace {

char16_t scrambleUnit(char16_t unit)
{
    // Rotates the 16 bits left by one, then applies the mask: 'A', 0x0041, becomes 0x0082 before
    // the mask. unscrambleUnit() must undo the steps in the opposite order.
    return char16_t(((unit << 1) | (unit >> 15)) & 0xffff) ^ TextExtensions::kScrambleMask;
}

char16_t unscrambleUnit(char16_t unit)
{
    const char16_t rotated = unit ^ TextExtensions::kScrambleMask;
    return char16_t(((rotated >> 1) | (rotated << 15)) & 0xffff);
}

// The units whose scramble is NUL or a lone surrogate, which no property
// list keeps (U+2000, U+4C00-4FFF, U+CC00-CFFF).
bool scramblesUnsafely(char16_t unit)
{
    const char16_t scrambled = scrambleUnit(unit);
    return scrambled == 0 || QChar::isSurrogate(scrambled);
}

QString parentPath(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // "/a/b" gives "/a", "/a" gives "/" and "a" gives an empty text. "/" is its own parent, so
    // loops that climb must stop there themselves.
    if (slash <= 0)
        return slash == 0 ? QStringLiteral("/") : QString();
    return path.left(slash);
}

// "*" any run (also none), "?" exactly one character, everything else
// literally; both texts already case-folded. Greedy with one back-track
// point, linear in practice.
bool wildcardMatch(const QString &text, const QString &pattern)
{
    qsizetype t = 0;
    qsizetype p = 0;
    qsizetype starPattern = -1;
    qsizetype starText = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == QLatin1Char('?') || pattern[p] == text[t])) {
            ++t;
            ++p;
        } else if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            // Remembers the star and first tries it as an empty run.
            starPattern = p++;
            starText = t;
        } else if (starPattern >= 0) {
            // On a mismatch the last star takes one more unit and matching resumes after it. For
            // "*b" on "abcb" the first "b" leaves text over, so the star grows until the final "b"
            // ends both.
            p = starPattern + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    // Stars left over at the end of the text match empty runs.
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

QString percentEscaped(const QString &text, const char *keptPunctuation)
{
    const QByteArray kept(keptPunctuation);
    QString result;
    // Works on UTF-8 bytes, so one character can give several escapes: "é" becomes "%C3%A9".
    for (const char byte : text.toUtf8()) {
        const uchar c = uchar(byte);
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (alnum || (c < 0x80 && kept.contains(char(c))))
            result.append(QLatin1Char(char(c)));
        else
            result.append(QStringLiteral("%%1").arg(uint(c), 2, 16, QLatin1Char('0')).toUpper());
    }
    return result;
}

} // namespace

namespace TextExtensions {

QString encryptedString(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t unit = ch.unicode();
        if (!scramblesUnsafely(unit)) {
            result.append(QChar(scrambleUnit(unit)));
            continue;
        }
        // A unit that cannot be scrambled is moved into the escape plane and written as a
        // surrogate pair. Other scrambled units are never surrogates, so decryptedString() can
        // recognise such a pair.
        const char32_t escaped = kScrambleEscapePlane + unit;
        result.append(QChar(QChar::highSurrogate(escaped)));
        result.append(QChar(QChar::lowSurrogate(escaped)));
    }
    return result;
}

QString decryptedString(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            const char32_t escaped = QChar::surrogateToUcs4(unit, text.at(i + 1).unicode());
            const char32_t plain = escaped - kScrambleEscapePlane;
            // Only a pair that encryptedString() could have written as an escape is taken as one.
            // Anything else is unscrambled unit by unit.
            if (escaped >= kScrambleEscapePlane && plain <= 0xffff && scramblesUnsafely(char16_t(plain))) {
                result.append(QChar(char16_t(plain)));
                ++i;
                continue;
            }
        }
        result.append(QChar(unscrambleUnit(unit)));
    }
    return result;
}

bool isDir(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

bool isChildOfHiddenFolder(const QString &path)
{
    // Also true when the last component itself starts with a dot, and for "/a/../b". A leading
    // ".name" without a slash before it does not count.
    return path.contains(QStringLiteral("/."));
}

bool isChildOfFolder(const QString &folder, const QString &path)
{
    // The added slash keeps "/a/bc" from counting as a child of "/a/b". The folder itself is no
    // child, and it must come without a trailing slash.
    return path.size() >= folder.size() && path.startsWith(folder + QLatin1Char('/'));
}

bool isSuperStringOf(const QString &receiver, const QString &path)
{
    // True when receiver is path or lies beneath it. Climbing by whole components keeps "/a/bc/d"
    // out of "/a/b": it passes "/a/bc" and ends at "/a", now shorter than the target.
    QString current = TextFormat::standardizedPath(receiver);
    const QString target = TextFormat::standardizedPath(path);
    if (current == target)
        return true;
    while (current.size() > target.size() && current != QLatin1String("/") && !current.isEmpty()) {
        current = parentPath(current);
        if (current == target)
            return true;
    }
    return false;
}

bool isAnyNonExistentDirectoryInPathDir(const QString &receiver, const QString &stopFolder, QString *highestMissing)
{
    QString current = TextFormat::standardizedPath(receiver);
    bool missing = false;
    // The stop folder itself is not tested. It is compared as given, so it must already be in
    // standardized form; the length test ends the climb when receiver lies elsewhere.
    while (!current.isEmpty() && current != stopFolder && current != QLatin1String("/")
           && current.size() > stopFolder.size()) {
        if (!QFileInfo::exists(current)) {
            missing = true;
            if (highestMissing)
                *highestMissing = current;
        }
        current = parentPath(current);
    }
    return missing;
}

bool fileVisible(const QString &path)
{
    // Only the entries "." and ".." are ruled out; other names starting with a dot count as
    // visible.
    const QString last = path.section(QLatin1Char('/'), -1);
    return last != QLatin1String(".") && last != QLatin1String("..");
}

bool isOSFile(const QString &path)
{
    // An exact comparison: "/usr" is found here, "/usr/bin" is not.
    if (systemPaths().contains(path))
        return true;
    // An item at the top of a volume whose name is that of a system item.
    const QString root = platform::MountRoot::path() + QLatin1Char('/');
    if (!path.startsWith(root))
        return false;
    // The first part is the volume and the second the item at its top, so at least two are needed.
    const QStringList rest = path.mid(root.size()).split(QLatin1Char('/'));
    if (rest.size() < 2)
        return false;
    for (const QString &system : systemPaths()) {
        // mid(1) drops the leading slash, so that "/usr" is compared as "usr".
        if (system.mid(1) == rest.at(1))
            return true;
    }
    return false;
}

QString posixPathForString(const QString &text)
{
    QString result = text;
    // Each character must stay listed once, since a second pass would add a second backslash. The
    // backslash is not in the list, so those inserted are not escaped again.
    for (const QChar special : QStringLiteral("`~!#&*()[]?';<>"))
        result.replace(special, QStringLiteral("\\") + special);
    return result;
}

QString removeFirstPathComponent(const QString &path)
{
    QStringList parts = path.split(QLatin1Char('/'));
    // An absolute path splits into an empty first part, which is kept: "/a/b" becomes "/b", while
    // "a/b" becomes "b".
    parts.removeAt(parts.size() > 1 && parts.first().isEmpty() ? 1 : 0);
    return parts.join(QLatin1Char('/'));
}

QString removeTrailingCharacter(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("") : text.chopped(1);
}

QString removeLeadingCharacter(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("") : text.mid(1);
}

QString trimFirstLastCharacters(const QString &text)
{
    // A text of one unit has no separate first and last, so it gives an empty result as well.
    return text.size() < 2 ? QStringLiteral("") : text.mid(1, text.size() - 2);
}

QString trimCharactersAtFirstandLast(const QString &text, const QString &)
{
    return text.trimmed();
}

QString escapeDoubleQuotes(const QString &text)
{
    // A quote is escaped by doubling it: a"b becomes a""b.
    QString result = text;
    return result.replace(QLatin1Char('"'), QStringLiteral("\"\""));
}

QString reverseString(const QString &text)
{
    QString result = text;
    std::reverse(result.begin(), result.end());
    return result;
}

QString subStringFromStringToString(const QString &text, const QString &from, const QString &to)
{
    return subStringFromStringToStringIsBackward(text, from, to, false);
}

QString subStringFromStringToStringIsBackward(const QString &text, const QString &from, const QString &to,
                                              bool backward)
{
    if (from.isEmpty() || to.isEmpty())
        return QStringLiteral("");
    // Both marks are searched independently from the same side. In "a(b)(c)" with "(" and ")",
    // forward gives "b" and backward gives "c". An end mark at or before the start mark gives an
    // empty text, as when both marks are the same.
    const qsizetype start = backward ? text.lastIndexOf(from) : text.indexOf(from);
    const qsizetype end = backward ? text.lastIndexOf(to) : text.indexOf(to);
    if (start < 0 || end < 0 || end < start + 1)
        return QStringLiteral("");
    return text.mid(start + 1, end - start - 1);
}

QString numberFormat(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value <= 0)
        return QStringLiteral("0");
    QLocale grouped = QLocale::c();
    // The C locale leaves out group separators by default; resetting the options brings them back,
    // so "1234567.8" becomes "1,234,567".
    grouped.setNumberOptions(QLocale::DefaultNumberOptions);
    return grouped.toString(qlonglong(std::floor(value)));
}

bool isStringMatchesExpression(const QString &text, const QString &pattern)
{
    if (pattern.isNull())
        return false;
    QString expression = pattern;
    // A pattern without wildcards means "contains": "report" becomes "**report*" after the next
    // step. A pattern with wildcards is freed only at its start, so "a?" becomes "*a?" and still
    // has to reach the end of the text. A lone "?" keeps its meaning of exactly one unit.
    if (!expression.contains(QLatin1Char('*')) && !expression.contains(QLatin1Char('?')))
        expression = QLatin1Char('*') + expression + QLatin1Char('*');
    if (pattern != QLatin1String("?"))
        expression.prepend(QLatin1Char('*'));
    // Backslashes match themselves here: the matcher has no escapes.
    return wildcardMatch(text.toCaseFolded(), expression.toCaseFolded());
}

QString stringByAddingRFC3875PercentEscapesUsingEncoding(const QString &text)
{
    return percentEscaped(text, "-_.!~*'()/");
}

QString stringByAddingRFC3875PercentEscapesUsingEncodingForShare(const QString &text)
{
    // Unlike the function above, this one escapes the underscore, and the key form below escapes
    // the slash too: "a_b/c" gives "a_b/c", "a%5Fb/c" and "a%5Fb%2Fc" in turn.
    return percentEscaped(text, "-.!~*'()/");
}

QString stringByAddingRFC3875PercentEscapesUsingEncodingForKey(const QString &text)
{
    return percentEscaped(text, "");
}

QString stringByReplacingRFC3875PercentEscapesUsingEncoding(const QString &text)
{
    return text;
}

bool saveToFile(const QString &text, const QString &path, QString *error)
{
    return platform::AtomicFile::write(path, text.toUtf8(), platform::FileAccess::Shared, error);
}

QString loadStringFromFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return QString();
    }
    // Stateless makes a sequence cut off at the end of the file an error instead of being held for
    // a further call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder returns a lazy result, and converting it to QString runs the decoding.
    // hasError() is meaningful only after that.
    QString text = decoder(file.readAll());
    if (decoder.hasError()) {
        if (error)
            *error = QStringLiteral("not UTF-8 text");
        return QString();
    }
    return text.isNull() ? QStringLiteral("") : text;
}

bool matchedByPattern(const QString &text, const QString &pattern, int options)
{
    // REG_NOSUB suits a plain yes or no, as no positions are needed. A pattern that does not
    // compile counts as no match.
    const auto matcher = HCRegExpMatcher::regexWithPatternOptions(pattern, options | REG_NOSUB);
    return matcher && matcher->matchesString(text);
}

QString substringMatchedByPattern(const QString &text, const QString &pattern, int options)
{
    // The options must not include REG_NOSUB here or in the function below, since regexec would
    // then report no positions.
    const auto matcher = HCRegExpMatcher::regexWithPatternOptions(pattern, options);
    return matcher ? matcher->matchedSubstringOfString(text) : QString();
}

std::optional<QStringList> substringsCapturedByPattern(const QString &text, const QString &pattern, int options)
{
    const auto matcher = HCRegExpMatcher::regexWithPatternOptions(pattern, options);
    return matcher ? matcher->capturedSubstringsOfString(text) : std::nullopt;
}

const QStringList &systemPaths()
{
    // Each entry is one component with a leading slash; isOSFile() relies on that when it compares
    // the rest with a single path part.
    static const QStringList paths = {
        QStringLiteral("/Desktop DB"), QStringLiteral("/Desktop DF"), QStringLiteral("/Network"),
        QStringLiteral("/Temporary Items"), QStringLiteral("/TheVolumeSettingsFolder"), QStringLiteral("/Trash"),
        QStringLiteral("/Volumes"), QStringLiteral("/automount"), QStringLiteral("/bin"), QStringLiteral("/cores"),
        QStringLiteral("/dev"), QStringLiteral("/etc"), QStringLiteral("/home"), QStringLiteral("/net"),
        QStringLiteral("/mach"), QStringLiteral("/mach.sym"), QStringLiteral("/mach_kernel"),
        QStringLiteral("/mach_kernel.ctfsys"), QStringLiteral("/private"), QStringLiteral("/sbin"),
        QStringLiteral("/tmp"), QStringLiteral("/usr"), QStringLiteral("/var"), QStringLiteral("/System"),
    };
    return paths;
}

QString escapedPattern(const QString &text)
{
    QString pattern = QLatin1Char('*') + text + QLatin1Char('*');
    // Merges the added star with one already at either end: "*a" becomes "*a*".
    pattern.replace(QStringLiteral("**"), QStringLiteral("*"));
    pattern.replace(QLatin1Char('?'), QLatin1Char('*'));
    // Backslashes are doubled before the next two steps insert their own, which would otherwise be
    // doubled too. "a_b" ends as "*a\_b*".
    pattern.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    pattern.replace(QStringLiteral("|"), QStringLiteral("\\|"));
    pattern.replace(QStringLiteral("_"), QStringLiteral("\\_"));
    return pattern;
}

} // namespace TextExtensions
