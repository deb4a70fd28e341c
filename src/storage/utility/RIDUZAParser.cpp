#include "storage/utility/RIDUZAParser.h"

#include "foundation/system/HCUtilityParsers.h"

#include <QChar>

#include <algorithm>
#include <array>

namespace {

// Progress lines of a utility that omits the cumulative size have one field
// fewer; the parser puts a zero in its place.
const QString kMissingCumulativeSize = QStringLiteral("[              0");

const std::array<QStringList, 10> &columnSets()
{
    static const std::array<QStringList, 10> sets = {
        QStringList{"offset", "size", "tottrf_sz", "tot_sz", "cum_size", "per", "rate_trf", "remain_time",
                    "trf_type", "folder_id", "mpc", "enc_name", "fname"},
        QStringList{"mod_time", "size", "file_ver", "in_trash", "fname"},
        QStringList{"perm", "size", "file_ver", "mod_time", "fname"},
        QStringList{"mod_time", "size", "ver"},
        QStringList{"op", "fname"},
        QStringList{"quota_used", "files_count"},
        QStringList{"folder_size", "files_count"},
        QStringList{"offset", "size", "tottrf_sz", "tot_sz", "cum_size", "per", "rate_trf", "remain_time",
                    "trf_type", "fname"},
        QStringList{"mod_time", "size", "file_ver", "in_trash", "fname", "index", "fnameOld"},
        QStringList{"perm", "size", "mod_time", "fname"},
    };
    return sets;
}

QString afterFirstBracket(QStringView piece)
{
    const QString text = piece.toString();
    const int at = HCUtility::LocateCharecterInChar(text, QLatin1Char('['));
    return at < 0 ? text : text.mid(at + 1);
}

// Every Latin-1 character, each followed by a NUL, as constant text that
// one-character values share (the NUL keeps them terminated for callers
// that hand the text on as a C string).
constexpr char16_t kSharedCharacters = 256;

const QChar *sharedCharacter(char16_t c)
{
    static const std::array<QChar, 2 * kSharedCharacters> characters = [] {
        std::array<QChar, 2 * kSharedCharacters> all{};
        for (char16_t i = 0; i < kSharedCharacters; ++i)
            all[2 * i] = QChar(i);
        return all;
    }();
    return &characters[2 * c];
}

// Where the token starting at `from` ends, as LocateNextDataLocationFromLocation
// answers, and where its first "=" is: kNone when it has none, kSearchAgain
// when a quote came first (the "=" may then sit inside the quotes).
struct TokenEnd {
    static constexpr int kNone = -1;
    static constexpr int kSearchAgain = -2;
    int end;
    int equals;
};

TokenEnd scanToken(const char16_t *text, int length, int from)
{
    if (from < 0 || from >= length)
        return {-1, TokenEnd::kNone};
    const auto closesElement = [&](int at) { return text[at] == u'/' && at + 1 < length && text[at + 1] == u'>'; };
    if (text[from] == u'>' || closesElement(from))
        return {0, TokenEnd::kNone};
    int equals = TokenEnd::kNone;
    for (int i = from; i < length; ++i) {
        const char16_t c = text[i];
        // Letters, digits above "=" and "_" end nothing: one test for most
        // characters of a key.
        if (c > u'=')
            continue;
        if (c == u'"') {
            if (equals == TokenEnd::kNone)
                equals = TokenEnd::kSearchAgain;
            // Inside quotes only the closing quote counts.
            const char16_t *close = std::find(text + i + 1, text + length, u'"');
            if (close == text + length)
                break;
            i = int(close - text);
        } else if (c == u' ' || closesElement(i)) {
            return {i + 1, equals};
        } else if (c == u'=' && equals == TokenEnd::kNone) {
            equals = i;
        }
    }
    return {length + 1, equals};
}

// The key and the still encoded value of the token [begin, end) whose first
// "=" is at equals: the value sits between `="` and the closing quote, before
// the blank or "/" that ended the token. False when the token is too short
// for that.
bool valueOfToken(const char16_t *text, int begin, int end, int equals, QStringView *key, QStringView *encodedValue)
{
    const int valueLength = end - equals - 4;
    if (valueLength < 0)
        return false;
    *key = QStringView(text + begin, equals - begin);
    *encodedValue = QStringView(text + equals + 2, valueLength);
    return true;
}

// Qt's case-insensitive prefix test, answered directly while the text is
// ASCII (entity names are lowercase ASCII).
bool startsWithEntityName(QStringView text, QStringView name)
{
    if (text.size() < name.size())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        char16_t c = text[i].unicode();
        if (c >= 0x80)
            return text.startsWith(name, Qt::CaseInsensitive);
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + (u'a' - u'A'));
        if (c != name[i].unicode())
            return false;
    }
    return true;
}

// The value of a decimal or hexadecimal digit; -1 for anything else.
int digitValue(QChar c, bool hex)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (hex && u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (hex && u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// A numeric reference that names no character becomes the replacement
// character rather than a broken code unit. Answers the units written.
qsizetype writeCodePoint(char16_t *out, char32_t code)
{
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        out[0] = QChar::ReplacementCharacter;
        return 1;
    }
    if (QChar::requiresSurrogates(code)) {
        out[0] = QChar::highSurrogate(code);
        out[1] = QChar::lowSurrogate(code);
        return 2;
    }
    out[0] = char16_t(code);
    return 1;
}

} // namespace

const QStringList *RIDUZAParser::HeadderForType(int option)
{
    if (option < 0 || option > 9)
        return nullptr;
    return &columnSets()[size_t(option)];
}

int RIDUZAParser::ParseLineStrHandlerColumanOption(QStringView line, DataHandler *handler, int option)
{
    handler->ClearData();
    if (line.size() < 2)
        return TooShort;
    if (line.front() == QLatin1Char('['))
        return FlatParseStringDataHandlerColumanList(line, handler, HeadderForType(option));
    if (line.front() == QLatin1Char('<'))
        return xmlParseStringDataHandler(line, handler);
    return UnknownForm;
}

int RIDUZAParser::FlatParseStringDataHandlerColumanList(QStringView line, DataHandler *handler,
                                                        const QStringList *columns)
{
    if (!columns || columns->isEmpty())
        return TooShort;
    QList<QStringView> pieces = line.split(QLatin1Char(']'));
    if (pieces.size() == 10)
        pieces.insert(4, QStringView(kMissingCumulativeSize));
    pieces.removeIf([](QStringView piece) { return piece.isEmpty(); });

    const qsizetype n = columns->size();
    if (pieces.size() < n)
        return TooShort;
    for (qsizetype i = 0; i < n - 1; ++i)
        handler->DataForKey(afterFirstBracket(pieces[i]), columns->at(i));

    // The last column keeps the rest of the line, "]" inside a name included.
    QStringView first = pieces[n - 1];
    if (first.startsWith(QLatin1Char('[')))
        first = first.mid(1);
    QString last = first.toString();
    for (qsizetype i = n; i < pieces.size(); ++i) {
        last += QLatin1Char(']');
        last += pieces[i];
    }
    handler->DataForKey(last, columns->at(n - 1));
    return Parsed;
}

int RIDUZAParser::LocateNextDataLocationFromLocation(QStringView line, int from)
{
    return scanToken(line.utf16(), int(line.size()), from).end;
}

int RIDUZAParser::ExtractDataKeyData(QStringView token, QStringView *key, QString *value)
{
    const qsizetype equals = token.indexOf(QLatin1Char('='));
    if (equals < 0)
        return -1;
    QStringView encoded;
    if (!valueOfToken(token.utf16(), 0, int(token.size()), int(equals), key, &encoded))
        return -1;
    *value = stringByDecodingXMLEntities(encoded);
    return 0;
}

int RIDUZAParser::xmlParseStringDataHandler(QStringView line, DataHandler *handler)
{
    // One pass over the line: each token's end and its "=" are found by the
    // same scan, and the record decodes only the values it keeps.
    const char16_t *text = line.utf16();
    const int length = int(line.size());
    int previous = 0;
    TokenEnd next = scanToken(text, length, 0);
    QStringView key;
    QStringView encodedValue;
    while (next.end > 0) {
        // An attribute that the line ends on, without a blank or "/>" after
        // it, is not a complete token.
        if (next.end > length)
            break;
        int equals = next.equals;
        if (equals == TokenEnd::kSearchAgain) {
            const char16_t *at = std::find(text + previous, text + next.end, u'=');
            equals = at == text + next.end ? TokenEnd::kNone : int(at - text);
        }
        if (equals >= 0 && valueOfToken(text, previous, next.end, equals, &key, &encodedValue))
            handler->DataForEncodedKey(encodedValue, key);
        previous = next.end;
        next = scanToken(text, length, next.end);
    }
    return Parsed;
}

int RIDUZAParser::xmlWebParseStringDataHandler(QStringView line, DataHandler *handler)
{
    if (line.startsWith(u"<?xml") || line.startsWith(u"<tree") || line.endsWith(u"/tree>"))
        return UnknownForm;
    return xmlParseStringDataHandler(line, handler);
}

QString RIDUZAParser::stringByDecodingXMLEntities(QStringView text)
{
    QString out;
    decodeXMLEntitiesInto(text, &out);
    return out;
}

void RIDUZAParser::decodeXMLEntitiesInto(QStringView text, QString *out)
{
    // Flags, counters and types are mostly one character: those share
    // constant text instead of each getting a string of their own. (One
    // character never holds an entity.)
    if (text.size() == 1 && text.front().unicode() < kSharedCharacters) {
        *out = QString::fromRawData(sharedCharacter(text.front().unicode()), 1);
        return;
    }
    // Into the buffer given when nobody else holds it and it has room;
    // most values hold no entity and are copied by a plain scan.
    const bool reuse = out->isDetached() && out->capacity() >= text.size();
    const char16_t *first = std::find(text.utf16(), text.utf16() + text.size(), u'&');
    if (first != text.utf16() + text.size()) {
        if (reuse)
            out->resize(text.size());
        else
            *out = QString(text.size(), Qt::Uninitialized);
        out->resize(decodeXMLEntities(text, reinterpret_cast<char16_t *>(out->data())));
    } else if (reuse) {
        out->resize(text.size());
        std::copy(text.utf16(), text.utf16() + text.size(), reinterpret_cast<char16_t *>(out->data()));
    } else {
        *out = text.toString();
    }
}

qsizetype RIDUZAParser::decodeXMLEntities(QStringView text, char16_t *out)
{
    static const struct {
        const char16_t *name;
        char16_t ch;
    } named[] = {
        {u"&amp;", u'&'}, {u"&apos;", u'\''}, {u"&quot;", u'"'}, {u"&lt;", u'<'}, {u"&gt;", u'>'},
    };
    const char16_t *in = text.utf16();
    const qsizetype n = text.size();
    char16_t *const begin = out;
    const auto copy = [&](qsizetype from, qsizetype to) { out = std::copy(in + from, in + to, out); };
    // Up to and including the next ";" from `from`, or to the end.
    const auto throughSemicolon = [&](qsizetype from) {
        const char16_t *semicolon = std::find(in + from, in + n, u';');
        return semicolon == in + n ? n : qsizetype(semicolon - in) + 1;
    };
    qsizetype i = 0;
    qsizetype amp = std::find(in, in + n, u'&') - in;
    while (amp < n) {
        copy(i, amp);
        i = amp;
        const QStringView rest = text.mid(i);
        bool done = false;
        for (const auto &entity : named) {
            const QStringView name(entity.name);
            if (startsWithEntityName(rest, name)) {
                *out++ = entity.ch;
                i += name.size();
                done = true;
                break;
            }
        }
        if (!done && i + 1 < n && in[i + 1] == u'#') {
            qsizetype j = i + 2;
            const bool hex = j < n && (in[j] == u'x' || in[j] == u'X');
            if (hex)
                ++j;
            const qsizetype digitsStart = j;
            char32_t code = 0;
            for (int digit; j < n && (digit = digitValue(QChar(in[j]), hex)) >= 0; ++j) {
                // Past the last code point the value only has to stay invalid.
                if (code <= 0x10FFFF)
                    code = code * (hex ? 16 : 10) + char32_t(digit);
            }
            if (j > digitsStart) {
                out += writeCodePoint(out, code);
                if (j < n && in[j] == u';')
                    ++j;
                i = j;
            } else {
                // Not a number: copied back as it stands, up to the next ";".
                const qsizetype stop = throughSemicolon(j);
                copy(i, stop);
                i = stop;
            }
            done = true;
        }
        if (!done) {
            const qsizetype stop = throughSemicolon(i);
            copy(i, stop);
            i = stop;
        }
        amp = std::find(in + i, in + n, u'&') - in;
    }
    copy(i, n);
    return out - begin;
}
