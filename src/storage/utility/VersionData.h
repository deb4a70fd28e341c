#pragma once

#include "storage/utility/DataHandler.h"

#include <QString>
#include <QVariant>

// One version of a file. The parser fills the date, the byte count and the
// version number; the owner fills the name, the size text and the id.
class VersionData : public DataHandler {
public:
    void DataForKey(const QString &value, QStringView key) override;
    void ClearData() override;

    QString LMD() const { return mLMD; }
    void setLMD(const QString &value) { mLMD = value; }
    double SizeinBytes() const { return mSizeinBytes; }
    void setSizeinBytes(double value) { mSizeinBytes = value; }
    QString version() const { return mVersion; }
    void setVersion(const QString &value) { mVersion = value; }

    QString fileName() const { return mFileName; }
    void setFileName(const QString &value) { mFileName = value; }
    QString size() const { return mSize; }
    void setSize(const QString &value) { mSize = value; }
    QVariant versionID() const { return mVersionID; }
    void setVersionID(const QVariant &value) { mVersionID = value; }

private:
    QString mLMD;
    double mSizeinBytes = 0;
    QString mVersion;
    QString mFileName;
    QString mSize;
    QVariant mVersionID;
};
