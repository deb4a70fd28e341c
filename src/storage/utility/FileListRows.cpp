/*
 * Stores listing rows as spans into one shared text instead of as separate strings. For each line
 * the parser calls ClearData and then the DataFor methods, which append values to mText and note
 * their spans in mLine; keepLine then turns the line into a row or cuts its text off again.
 * mLineStart marks where the kept text ends, so a line that is given up can be undone.
 */
#include "storage/utility/FileListRows.h"

#include "storage/utility/RIDUZAParser.h"

#include <algorithm>

namespace {

// The keys a listing row keeps, by field.
constexpr std::array<QStringView, FileListRows::FieldCount> kKeys = {u"fname", u"file_ver", u"size",
                                                                      u"restype", u"mod_time", u"thumb"};

// Keys and values are a few characters long: compared in place, with no
// call per comparison.
bool sameText(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    const char16_t *x = a.utf16();
    const char16_t *y = b.utf16();
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (x[i] != y[i])
            return false;
    }
    return true;
}

} // namespace

void FileListRows::reserveText(qsizetype characters)
{
    mText.reserve(characters);
}

void FileListRows::clear()
{
    mText.clear();
    mRows.clear();
    mLine = Row();
    mLineStart = 0;
}

int FileListRows::fieldOfKey(QStringView key)
{
    for (int field = 0; field < FieldCount; ++field) {
        if (sameText(key, kKeys[size_t(field)]))
            return field;
    }
    return -1;
}

void FileListRows::DataForKey(const QString &value, QStringView key)
{
    const int field = fieldOfKey(key);
    if (field < 0)
        return;
    // Null resets the span to position -1, while an empty value gets a real position and size 0.
    if (value.isNull())
        mLine.values[size_t(field)] = Span();
    else
        setValue(field, value, false);
}

void FileListRows::DataForEncodedKey(QStringView encodedValue, QStringView key)
{
    const int field = fieldOfKey(key);
    if (field >= 0)
        setValue(field, encodedValue, true);
}

void FileListRows::setValue(int field, QStringView value, bool encoded)
{
    const qsizetype start = mText.size();
    const char16_t *end = value.utf16() + value.size();
    // For "a&amp;b" seven characters are reserved and three are written, so the second resize
    // drops four.
    if (encoded && std::find(value.utf16(), end, u'&') != end) {
        // Decoding never lengthens a value.
        mText.resize(start + value.size());
        const qsizetype size =
            RIDUZAParser::decodeXMLEntities(value, reinterpret_cast<char16_t *>(mText.data()) + start);
        mText.resize(start + size);
    } else {
        mText.append(value);
    }
    Span span{start, mText.size() - start};
    // A row's name is its own; its other values are mostly the row before's.
    if (field != Fname && !mRows.isEmpty()) {
        const Span before = mRows.constLast().values[size_t(field)];
        // If the row before holds "120" at 40 and this "120" was appended at 90, the text shrinks
        // back to 90 and the span becomes position 40, size 3.
        if (before.at >= 0 && sameText(view(before), view(span))) {
            mText.resize(start);
            span = before;
        }
    }
    mLine.values[size_t(field)] = span;
}

void FileListRows::ClearData()
{
    mText.resize(mLineStart);
    mLine = Row();
}

bool FileListRows::keepLine()
{
    const bool keep = mLine.values[Fname].at >= 0;
    if (keep) {
        mRows.append(mLine);
        // Moving the mark past this row's text keeps later truncation from reaching it.
        mLineStart = mText.size();
    } else {
        mText.resize(mLineStart);
    }
    mLine = Row();
    return keep;
}

void FileListRows::squeeze()
{
    mText.squeeze();
    mRows.squeeze();
}

QString FileListRows::Strings::value(qsizetype row, Field field)
{
    const Span span = mRows.mRows.at(row).values[size_t(field)];
    if (span.at < 0)
        return QString();
    // Comparing spans is enough, because setValue gave equal neighbours the same span. The initial
    // position of -1 matches no real value, so the first one is converted.
    if (span != mSpans[size_t(field)]) {
        mSpans[size_t(field)] = span;
        mStrings[size_t(field)] = mRows.view(span).toString();
    }
    return mStrings[size_t(field)];
}
