/*
 * Keeps the fields of a put back result as plain text, the moved items count included, so callers
 * convert it themselves. The key table from recordFields links each field to its key for the base
 * class.
 */
#pragma once

#include "storage/utility/KeyedRecord.h"

// One result line of a put back.
class PutBackData : public KeyedRecord<PutBackData> {
public:
    QString op() const { return m_op; }
    void setOp(const QString &value) { m_op = value; }
    QString fname() const { return m_fname; }
    void setfname(const QString &value) { m_fname = value; }
    QString totItemsMoved() const { return m_totItemsMoved; }
    void setTotItemsMoved(const QString &value) { m_totItemsMoved = value; }
    QString opEnd() const { return m_opEnd; }
    void setOpEnd(const QString &value) { m_opEnd = value; }

private:
    friend class KeyedRecord<PutBackData>;
    static const QList<RecordField> &recordFields();

    QString m_op;
    QString m_fname;
    QString m_totItemsMoved;
    QString m_opEnd;
};
