#pragma once

#include "storage/utility/DataHandler.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <array>

// The rows of a file listing read from the utility's element lines, kept as
// spans of one text until somebody asks for a row. A listing runs to
// millions of lines: a string (let alone a map) per value would cost several
// times the output, so each line's values are decoded straight into the one
// text, and a value equal to the one the row before held shares its span.
//
// Fill it as a record: the parser clears it before each line and hands it
// the line's values; keepLine() then keeps the line as a row when it carried
// a "fname". A line not kept leaves nothing behind.
class FileListRows : public DataHandler {
public:
    // The values of a row, in the order the listing shows them; a row ends at
    // the first value its line did not carry.
    enum Field { Fname, FileVer, Size, Restype, ModTime, Thumb, FieldCount };

    // Room for the values of `characters` characters of output (a decoded
    // value never takes more than its encoded text).
    void reserveText(qsizetype characters);
    void clear();

    void DataForKey(const QString &value, QStringView key) override;
    void DataForEncodedKey(QStringView encodedValue, QStringView key) override;
    void ClearData() override;

    // Keeps the line just parsed as a row when it carried a "fname"; true
    // when it did.
    bool keepLine();

    // Gives back the room reserved and not taken.
    void squeeze();

    qsizetype size() const { return mRows.size(); }
    // A row's value read in place, valid while the rows stay as they are;
    // null when the row's line did not carry it.
    QStringView valueView(qsizetype row, Field field) const
    {
        const Span span = mRows.at(row).values[size_t(field)];
        return span.at < 0 ? QStringView() : view(span);
    }
    bool isEmpty() const { return mRows.isEmpty(); }

private:
    struct Span {
        qsizetype at = -1; // -1: no value
        qsizetype size = 0;
        bool operator==(const Span &) const = default;
    };

public:
    // Hands out the rows' values as strings, row after row: a value equal to
    // the one handed out before for its field shares that string.
    class Strings {
    public:
        explicit Strings(const FileListRows &rows) : mRows(rows) {}
        // Null when the row's line did not carry the value.
        QString value(qsizetype row, Field field);

    private:
        const FileListRows &mRows;
        std::array<Span, FieldCount> mSpans{};
        std::array<QString, FieldCount> mStrings;
    };

private:
    struct Row {
        std::array<Span, FieldCount> values;
    };

    static int fieldOfKey(QStringView key);
    void setValue(int field, QStringView encodedValue, bool encoded);
    // An empty value is empty text, never null (a null value is one the
    // line did not carry).
    QStringView view(Span span) const
    {
        return span.size == 0 ? QStringView(u"") : QStringView(mText).mid(span.at, span.size);
    }

    // Every kept value, one after the other.
    QString mText;
    QList<Row> mRows;
    // The line being read, and where its values start in mText.
    Row mLine;
    qsizetype mLineStart = 0;
};
