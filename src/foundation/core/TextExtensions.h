#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Operations added to the text type, as free functions taking the receiver
// first.
namespace TextExtensions {

// The string scramble that keeps passwords and keys in property lists: every
// 16-bit code unit replaced by a fixed mapping. Not encryption. The mapping
// turns unit u into rotl16(u, 1) XOR kScrambleMask. Below 0x8000 the
// rotation is a plain doubling; rotating rather than shifting keeps the top
// bit, so every 16-bit unit comes back. ASCII and Latin-1 land in
// 0x4040-0x41FF, printable and safe in an XML property list.
// The 2,049 units that this would turn into NUL or a lone surrogate
// (U+2000, U+4C00-4FFF, U+CC00-CFFF: common Chinese and Hangul), which a
// property list cannot keep, are written instead as one supplementary
// character, kScrambleEscapePlane plus the unit; no other unit scrambles to
// a surrogate, so these pairs read back unambiguously. Only these units
// lengthen the text.
constexpr char16_t kScrambleMask = 0x4000;
constexpr char32_t kScrambleEscapePlane = 0xF0000;
QString encryptedString(const QString &text);
QString decryptedString(const QString &text);

// --- Paths ---

bool isDir(const QString &path);
// The path lies in a hidden folder or is a hidden item ("/." anywhere).
bool isChildOfHiddenFolder(const QString &path);
// The path lies inside the folder (whole components).
bool isChildOfFolder(const QString &folder, const QString &path);
// Both standardised: the path equals the receiver or is one of its ancestors.
bool isSuperStringOf(const QString &receiver, const QString &path);
// Walks up from the receiver (standardised) to the stop folder, which is not
// tested; highestMissing receives the highest path that does not exist.
bool isAnyNonExistentDirectoryInPathDir(const QString &receiver, const QString &stopFolder,
                                        QString *highestMissing = nullptr);
// NO for "." and "..".
bool fileVisible(const QString &path);
// The system items kept out of every backup, in their fixed order; the
// exclusion store seeds its default list with exactly these.
const QStringList &systemPaths();
// A system path, or an item of the same name at the top of a volume.
bool isOSFile(const QString &path);
// A backslash before each shell-special character of a fixed set.
QString posixPathForString(const QString &text);
// "/a/b/c" -> "/b/c", "a/b" -> "b", "/a" -> "".
QString removeFirstPathComponent(const QString &path);

// --- Texts ---

QString removeTrailingCharacter(const QString &text);
QString removeLeadingCharacter(const QString &text);
QString trimFirstLastCharacters(const QString &text);
// White space and line breaks off both ends; the second argument is unused.
QString trimCharactersAtFirstandLast(const QString &text, const QString &unused = QString());
QString escapeDoubleQuotes(const QString &text);
QString reverseString(const QString &text);
// The text between the first "from" (skipping its first character) and the
// first "to"; "" when either is missing or the range does not fit. Searched
// from the end when backward.
QString subStringFromStringToString(const QString &text, const QString &from, const QString &to);
QString subStringFromStringToStringIsBackward(const QString &text, const QString &from, const QString &to,
                                              bool backward);
// A file count as a plain grouped integer ("1,234"); "0" for zero, negative
// or non-numeric texts.
QString numberFormat(const QString &text);
// Case-insensitive wildcard match: "*" any run, "?" one character. A pattern
// without wildcards matches anywhere in the text; NO without a pattern.
bool isStringMatchesExpression(const QString &text, const QString &pattern);

// Percent escapes (UTF-8 bytes, "%XX" upper case). The plain variant keeps
// ASCII letters, digits and "-_.!~*'()/"; for share the same without "_";
// for key letters and digits only.
QString stringByAddingRFC3875PercentEscapesUsingEncoding(const QString &text);
QString stringByAddingRFC3875PercentEscapesUsingEncodingForShare(const QString &text);
QString stringByAddingRFC3875PercentEscapesUsingEncodingForKey(const QString &text);
// Returns the text unchanged.
QString stringByReplacingRFC3875PercentEscapesUsingEncoding(const QString &text);

// Written as UTF-8, atomically.
bool saveToFile(const QString &text, const QString &path, QString *error = nullptr);
// Null when the file cannot be read or is not UTF-8.
QString loadStringFromFile(const QString &path, QString *error = nullptr);

// --- Regular expressions (POSIX extended, case-insensitive) ---

bool matchedByPattern(const QString &text, const QString &pattern, int options = 0);
// Null when there is no match or the pattern does not compile.
QString substringMatchedByPattern(const QString &text, const QString &pattern, int options = 0);
// Nothing when there is no match or the pattern does not compile.
std::optional<QStringList> substringsCapturedByPattern(const QString &text, const QString &pattern,
                                                       int options = 0);
// An exclusion entry as a match pattern: "*" around it, "**" folded, "?"
// widened to "*", backslashes doubled, "|" and "_" escaped.
QString escapedPattern(const QString &text);

} // namespace TextExtensions
