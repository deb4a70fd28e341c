/*
 * Holds one search row as texts, including its sizes, times and counts, which callers must convert
 * themselves. The private table from recordFields decides which column name reaches which member,
 * so a new column needs both a member and a table entry.
 */
#pragma once

#include "storage/utility/KeyedRecord.h"

// One search or restore-enumeration row; the keys are the utility's column names.
class SearchData : public KeyedRecord<SearchData> {
public:
    QString ModifiedTime() const { return m_mod_time; }
    void SetModifiedTime(const QString &value) { m_mod_time = value; }
    QString FileSize() const { return m_size; }
    void SetFileSize(const QString &value) { m_size = value; }
    QString FileVersion() const { return m_file_ver; }
    void SetFileVersion(const QString &value) { m_file_ver = value; }
    QString InTrash() const { return m_in_trash; }
    void SetInTrash(const QString &value) { m_in_trash = value; }
    // The path is filled from the column fname, and the older path from fnameold.
    QString FilePath() const { return m_fname; }
    void SetFilePath(const QString &value) { m_fname = value; }
    QString Permissions() const { return m_perm; }
    void SetPermissions(const QString &value) { m_perm = value; }
    QString resType() const { return m_restype; }
    void setResType(const QString &value) { m_restype = value; }
    QString FileIndex() const { return m_index; }
    void SetFileIndex(const QString &value) { m_index = value; }
    QString FilePathOld() const { return m_fnameold; }
    void SetFilePathOld(const QString &value) { m_fnameold = value; }
    // Comes from the column files_found and stays a null text until that column or the setter
    // supplies one.
    QString FileFoundCount() const { return m_files_found; }
    void SetFileFoundCount(const QString &value) { m_files_found = value; }

private:
    // Lets the base class reach the private recordFields and, through its member pointers, the
    // fields below.
    friend class KeyedRecord<SearchData>;
    static const QList<RecordField> &recordFields();

    QString m_mod_time;
    QString m_size;
    QString m_file_ver;
    QString m_in_trash;
    QString m_fname;
    QString m_perm;
    QString m_restype;
    QString m_index;
    QString m_fnameold;
    QString m_files_found;
};
