#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include <regex.h>

// One compiled POSIX extended regular expression, always matched ignoring
// case. Match positions are byte offsets into the UTF-8 form of the text.
class HCRegExpMatcher {
public:
    // Nothing when the pattern does not compile; error then receives
    // "Could not compile HCRegExp "<pattern>": <reason>".
    static std::unique_ptr<HCRegExpMatcher> regexWithPatternOptions(const QString &pattern, int options,
                                                                    QString *error = nullptr);
    static std::unique_ptr<HCRegExpMatcher> regexWithPattern(const QString &pattern, QString *error = nullptr);
    ~HCRegExpMatcher();
    HCRegExpMatcher(const HCRegExpMatcher &) = delete;
    HCRegExpMatcher &operator=(const HCRegExpMatcher &) = delete;

    bool matchesString(const QString &text) const;
    // Null when there is no match.
    QString matchedSubstringOfString(const QString &text) const;
    // The whole match, then each group; a group that took no part is null().
    // Nothing when there is no match.
    std::optional<QStringList> capturedSubstringsOfString(const QString &text) const;
    int groupCount() const { return int(mGroups); }

    // The shared placeholder of a group that took no part in a match.
    static const QString &null();

private:
    HCRegExpMatcher() = default;

    regex_t mRegex{};
    size_t mGroups = 0;
};
