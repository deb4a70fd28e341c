#include "storage/utility/RIDUZAParser.h"

#include "foundation/system/HCUtilityParsers.h"

#include <QChar>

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
// character rather than a broken code unit.
void appendCodePoint(QString &out, char32_t code)
{
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        out.append(QChar(QChar::ReplacementCharacter));
        return;
    }
    if (QChar::requiresSurrogates(code)) {
        out.append(QChar(QChar::highSurrogate(code)));
        out.append(QChar(QChar::lowSurrogate(code)));
    } else {
        out.append(QChar(char16_t(code)));
    }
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
    const int length = int(line.size());
    if (from < 0 || from >= length)
        return -1;
    if (line[from] == QLatin1Char('>') || line.mid(from).startsWith(u"/>"))
        return 0;
    bool inQuotes = false;
    for (int i = from; i < length; ++i) {
        const QChar c = line[i];
        if (c == QLatin1Char('"')) {
            inQuotes = !inQuotes;
        } else if (!inQuotes) {
            if (c == QLatin1Char(' '))
                return i + 1;
            if (c == QLatin1Char('/') && i + 1 < length && line[i + 1] == QLatin1Char('>'))
                return i + 1;
        }
    }
    return length + 1;
}

int RIDUZAParser::ExtractDataKeyData(QStringView token, QStringView *key, QString *value)
{
    const qsizetype equals = token.indexOf(QLatin1Char('='));
    if (equals < 0)
        return -1;
    // The value sits between `="` and the closing quote, before the blank or
    // "/" that ended the token.
    const qsizetype valueLength = token.size() - equals - 4;
    if (valueLength < 0)
        return -1;
    *key = token.left(equals);
    *value = stringByDecodingXMLEntities(token.mid(equals + 2, valueLength));
    return 0;
}

int RIDUZAParser::xmlParseStringDataHandler(QStringView line, DataHandler *handler)
{
    const int length = int(line.size());
    int previous = 0;
    int end = LocateNextDataLocationFromLocation(line, 0);
    QStringView key;
    QString value;
    while (end > 0) {
        // An attribute that the line ends on, without a blank or "/>" after
        // it, is not a complete token.
        if (end > length)
            break;
        if (ExtractDataKeyData(line.mid(previous, end - previous), &key, &value) == 0)
            handler->DataForKey(value, key);
        previous = end;
        end = LocateNextDataLocationFromLocation(line, end);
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
    qsizetype amp = text.indexOf(QLatin1Char('&'));
    if (amp < 0)
        return text.toString();

    QString out;
    out.reserve(text.size() + text.size() / 4);
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (amp >= 0) {
        out.append(text.mid(i, amp - i));
        i = amp;
        QStringView rest = text.mid(i);
        static const struct { const char16_t *name; QChar ch; } named[] = {
            {u"&amp;", QLatin1Char('&')}, {u"&apos;", QLatin1Char('\'')}, {u"&quot;", QLatin1Char('"')},
            {u"&lt;", QLatin1Char('<')}, {u"&gt;", QLatin1Char('>')},
        };
        bool done = false;
        for (const auto &entity : named) {
            const QStringView name(entity.name);
            if (rest.startsWith(name, Qt::CaseInsensitive)) {
                out.append(entity.ch);
                i += name.size();
                done = true;
                break;
            }
        }
        if (!done && rest.startsWith(u"&#")) {
            qsizetype j = i + 2;
            const bool hex = j < n && (text[j] == QLatin1Char('x') || text[j] == QLatin1Char('X'));
            if (hex)
                ++j;
            const qsizetype digitsStart = j;
            char32_t code = 0;
            for (int digit; j < n && (digit = digitValue(text[j], hex)) >= 0; ++j) {
                // Past the last code point the value only has to stay invalid.
                if (code <= 0x10FFFF)
                    code = code * (hex ? 16 : 10) + char32_t(digit);
            }
            if (j > digitsStart) {
                appendCodePoint(out, code);
                if (j < n && text[j] == QLatin1Char(';'))
                    ++j;
                i = j;
            } else {
                // Not a number: copied back as it stands, up to the next ";".
                const qsizetype semicolon = text.indexOf(QLatin1Char(';'), j);
                const qsizetype stop = semicolon < 0 ? n : semicolon + 1;
                out.append(text.mid(i, stop - i));
                i = stop;
            }
            done = true;
        }
        if (!done) {
            const qsizetype semicolon = text.indexOf(QLatin1Char(';'), i);
            const qsizetype stop = semicolon < 0 ? n : semicolon + 1;
            out.append(text.mid(i, stop - i));
            i = stop;
        }
        amp = i < n ? text.indexOf(QLatin1Char('&'), i) : -1;
    }
    out.append(text.mid(i));
    return out;
}
