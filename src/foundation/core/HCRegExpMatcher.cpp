/*
 * Wraps the POSIX regcomp and regexec calls. The factories compile a pattern once and the matching
 * methods reuse it, converting each text to UTF-8 because the match offsets count bytes.
 */
#include "foundation/core/HCRegExpMatcher.h"

#include "foundation/core/TextFormat.h"

#include <vector>

std::unique_ptr<HCRegExpMatcher> HCRegExpMatcher::regexWithPatternOptions(const QString &pattern, int options,
                                                                          QString *error)
{
    std::unique_ptr<HCRegExpMatcher> matcher(new HCRegExpMatcher);
    const int status = ::regcomp(&matcher->mRegex, pattern.toUtf8().constData(), options | REG_EXTENDED | REG_ICASE);
    if (status != 0) {
        char reason[256] = {};
        ::regerror(status, &matcher->mRegex, reason, sizeof reason - 1);
        if (error) {
            *error = TextFormat::fill(QStringLiteral("Could not compile HCRegExp \"%@\": %@"),
                                      {pattern, QString::fromLocal8Bit(reason)});
        }
        // regcomp frees what it allocated when it fails; nothing to free here.
        matcher->mGroups = size_t(-1);
        return nullptr;
    }
    matcher->mGroups = matcher->mRegex.re_nsub;
    return matcher;
}

std::unique_ptr<HCRegExpMatcher> HCRegExpMatcher::regexWithPattern(const QString &pattern, QString *error)
{
    return regexWithPatternOptions(pattern, 0, error);
}

HCRegExpMatcher::~HCRegExpMatcher()
{
    if (mGroups != size_t(-1))
        ::regfree(&mRegex);
}

bool HCRegExpMatcher::matchesString(const QString &text) const
{
    return ::regexec(&mRegex, text.toUtf8().constData(), 0, nullptr, 0) == 0;
}

QString HCRegExpMatcher::matchedSubstringOfString(const QString &text) const
{
    // The bytes are kept in a variable because the offsets found below index into them.
    const QByteArray bytes = text.toUtf8();
    regmatch_t match{};
    if (::regexec(&mRegex, bytes.constData(), 1, &match, 0) != 0 || match.rm_so < 0)
        return QString();
    const QString part = QString::fromUtf8(bytes.mid(match.rm_so, match.rm_eo - match.rm_so));
    // Null is reserved for no match, so an empty match, as of "x*" in "abc", becomes a non-null
    // empty text.
    return part.isNull() ? QStringLiteral("") : part;
}

std::optional<QStringList> HCRegExpMatcher::capturedSubstringsOfString(const QString &text) const
{
    const QByteArray bytes = text.toUtf8();
    // Slot 0 is the whole match. "(a)|(b)" on "b" fills three slots and gives "b", null(), "b".
    std::vector<regmatch_t> matches(mGroups + 1);
    if (::regexec(&mRegex, bytes.constData(), matches.size(), matches.data(), 0) != 0)
        return std::nullopt;
    QStringList parts;
    for (const regmatch_t &match : matches) {
        if (match.rm_so < 0) {
            parts.append(null());
            continue;
        }
        const QString part = QString::fromUtf8(bytes.mid(match.rm_so, match.rm_eo - match.rm_so));
        parts.append(part.isNull() ? QStringLiteral("") : part);
    }
    return parts;
}

const QString &HCRegExpMatcher::null()
{
    // Being an empty text, it compares equal to a group that matched nothing.
    static const QString empty = QStringLiteral("");
    return empty;
}
