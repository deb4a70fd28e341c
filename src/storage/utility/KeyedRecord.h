#pragma once

#include "storage/utility/DataHandler.h"
#include "storage/utility/RIDUZAParser.h"

#include <QList>
#include <QString>

#include <algorithm>

// A record whose text fields are filled by key: Record lists, in
// recordFields(), each key it accepts and the field that key fills (several
// keys may fill one field). Keys it does not list are ignored, and for
// element lines no string is made for them.
//
// Listings run to millions of lines, so filling a record makes as few
// strings as it can: a value equal to the one the field held on the line
// before shares that string, and the string of a value nobody kept is
// filled again; the record remembers which key followed which on the last
// line and tries that one first.
template <typename Record>
class KeyedRecord : public DataHandler {
public:
    struct RecordField {
        QStringView key;
        QString Record::*member;
    };

    void DataForKey(const QString &value, QStringView key) override
    {
        const QList<RecordField> &fields = Record::recordFields();
        const qsizetype index = fieldIndex(fields, key);
        if (index >= 0)
            fieldAt(fields, index) = value;
    }

    void DataForEncodedKey(QStringView encodedValue, QStringView key) override
    {
        const QList<RecordField> &fields = Record::recordFields();
        const qsizetype index = fieldIndex(fields, key);
        if (index < 0)
            return;
        QString &field = fieldAt(fields, index);
        if (index >= mPrevious.size()) {
            field = RIDUZAParser::stringByDecodingXMLEntities(encodedValue);
            return;
        }
        QString &previous = mPrevious[index];
        // Without "&" the value decodes to itself. (One character is shared
        // text anyway.)
        if (encodedValue.size() > 1 && sameKey(previous, encodedValue) && !hasAmpersand(encodedValue)) {
            field = previous;
            return;
        }
        QString value;
        if (previous.isDetached())
            value = std::move(previous);
        RIDUZAParser::decodeXMLEntitiesInto(encodedValue, &value);
        field = std::move(value);
    }

    void ClearData() override
    {
        const QList<RecordField> &fields = Record::recordFields();
        const qsizetype count = fields.size();
        if (mPrevious.size() != count) {
            mPrevious.resize(count);
            mFollower.fill(-1, count + 1);
        }
        for (qsizetype i = 0; i < count; ++i) {
            QString &field = fieldAt(fields, i);
            mPrevious[i] = std::move(field);
            field = QString();
        }
        mLastIndex = -1;
    }

private:
    // Equal text, unit by unit; no library call for the short texts here.
    static bool sameKey(QStringView a, QStringView b)
    {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (a.utf16()[i] != b.utf16()[i])
                return false;
        }
        return true;
    }

    static bool hasAmpersand(QStringView text)
    {
        const char16_t *end = text.utf16() + text.size();
        return std::find(text.utf16(), end, u'&') != end;
    }

    QString &fieldAt(const QList<RecordField> &fields, qsizetype index)
    {
        return static_cast<Record *>(this)->*fields.at(index).member;
    }

    qsizetype fieldIndex(const QList<RecordField> &fields, QStringView key)
    {
        // Lines of one kind carry their keys in one order: the field that
        // followed the previous one last time is tried first.
        qsizetype index = -1;
        const qsizetype guess = mFollower.isEmpty() ? -1 : mFollower.at(mLastIndex + 1);
        if (guess >= 0 && sameKey(key, fields.at(guess).key)) {
            index = guess;
        } else {
            for (qsizetype i = 0; i < fields.size() && index < 0; ++i) {
                if (sameKey(key, fields.at(i).key))
                    index = i;
            }
        }
        if (index >= 0 && !mFollower.isEmpty()) {
            mFollower[mLastIndex + 1] = index;
            mLastIndex = index;
        }
        return index;
    }

    // Per field, the string it held on the line before (set by ClearData).
    QList<QString> mPrevious;
    // mFollower[i + 1]: the field that came after field i on the last line;
    // mFollower[0]: the first field. -1 when not known.
    QList<qsizetype> mFollower;
    qsizetype mLastIndex = -1;
};
