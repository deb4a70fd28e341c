/*
 * Holds one row as eight strings. The accessors convert nothing, so size, date and trash mark stay
 * text just as they came. The class passes itself to its base template, and the table of keys in
 * recordFields() ties key names to members.
 */
#pragma once

#include "storage/utility/KeyedRecord.h"

// One listing or search row; keys it does not know are ignored.
class ZarnFileListHandler : public KeyedRecord<ZarnFileListHandler> {
public:
    QString restype() const { return m_restype; }
    void setRestype(const QString &value) { m_restype = value; }
    QString size() const { return m_size; }
    void setSize(const QString &value) { m_size = value; }
    QString file_ver() const { return m_file_ver; }
    void setFile_ver(const QString &value) { m_file_ver = value; }
    QString thumb() const { return m_thumb; }
    void setThumb(const QString &value) { m_thumb = value; }
    QString fname() const { return m_fname; }
    void setFname(const QString &value) { m_fname = value; }
    QString mod_time() const { return m_mod_time; }
    void setMod_time(const QString &value) { m_mod_time = value; }
    QString in_trash() const { return m_in_trash; }
    void setIn_trash(const QString &value) { m_in_trash = value; }
    QString ref_id() const { return m_ref_id; }
    void setRef_id(const QString &value) { m_ref_id = value; }

private:
    // The table is private, so the base template needs this to reach it.
    friend class KeyedRecord<ZarnFileListHandler>;
    // Static, as it describes the class and not one row; a new field needs a member below and a
    // line in this table.
    static const QList<RecordField> &recordFields();

    QString m_restype;
    QString m_size;
    QString m_file_ver;
    QString m_thumb;
    QString m_fname;
    QString m_mod_time;
    QString m_in_trash;
    QString m_ref_id;
};
