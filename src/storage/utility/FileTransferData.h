/*
 * Carries one progress line as strings, which KeyedRecord fills by key through recordFields().
 * Sizes, rates and times stay text, so a caller that calculates with them must convert them first.
 * ClearData moves the old values aside and leaves the fields null, so a key missing from the next
 * line does not show the last line's value.
 */
#pragma once

#include "storage/utility/KeyedRecord.h"

// One transfer-progress line of the utility.
class FileTransferData : public KeyedRecord<FileTransferData> {
public:
    QString offset() const { return m_offset; }
    // Setters write the field directly, without the key lookup; the value lasts until the next
    // ClearData or until a line brings the same key.
    void setOffset(const QString &value) { m_offset = value; }
    QString size() const { return m_size; }
    void setSize(const QString &value) { m_size = value; }
    QString tottrf_sz() const { return m_tottrf_sz; }
    void setTottrf_sz(const QString &value) { m_tottrf_sz = value; }
    QString tot_sz() const { return m_tot_sz; }
    void setTot_sz(const QString &value) { m_tot_sz = value; }
    QString cum_size() const { return m_cum_size; }
    void setCum_size(const QString &value) { m_cum_size = value; }
    QString per() const { return m_per; }
    void setPer(const QString &value) { m_per = value; }
    QString rate_trf() const { return m_rate_trf; }
    void setRate_trf(const QString &value) { m_rate_trf = value; }
    QString remain_time() const { return m_remain_time; }
    void setRemain_time(const QString &value) { m_remain_time = value; }
    QString trf_type() const { return m_trf_type; }
    void setTrf_type(const QString &value) { m_trf_type = value; }
    QString fname() const { return m_fname; }
    void setFname(const QString &value) { m_fname = value; }
    QString file_ver() const { return m_file_ver; }
    void setFile_ver(const QString &value) { m_file_ver = value; }
    QString mpc() const { return m_mpc; }
    void setMpc(const QString &value) { m_mpc = value; }
    QString enc_name() const { return m_enc_name; }
    void setEnc_name(const QString &value) { m_enc_name = value; }
    QString folder_id() const { return m_folder_id; }
    void setFolder_id(const QString &value) { m_folder_id = value; }
    QString mod_time() const { return m_mod_time; }
    void setMod_time(const QString &value) { m_mod_time = value; }

    QString description() const;

private:
    // KeyedRecord calls recordFields() on its derived class, and that function is private.
    friend class KeyedRecord<FileTransferData>;
    static const QList<RecordField> &recordFields();

    // The table points to these as plain QString members, so they must keep that type. A new field
    // also needs an entry in recordFields(), or it is neither filled from a line nor cleared
    // between lines.
    QString m_offset;
    QString m_size;
    QString m_tottrf_sz;
    QString m_tot_sz;
    QString m_cum_size;
    QString m_per;
    QString m_rate_trf;
    QString m_remain_time;
    QString m_trf_type;
    QString m_fname;
    QString m_file_ver;
    QString m_mpc;
    QString m_enc_name;
    QString m_folder_id;
    QString m_mod_time;
};
