/*
 * Files parsed text under one of three keys, ignoring other keys, and clears just those three
 * values, so the name, size text and id stay until their setters change them.
 */
#include "storage/utility/VersionData.h"

void VersionData::DataForKey(const QString &value, QStringView key)
{
    if (key == u"mod_time") {
        mLMD = value;
    } else if (key == u"size") {
        // The utility pads numbers with blanks; anything unreadable counts as 0.
        bool ok = false;
        const double bytes = value.trimmed().toDouble(&ok);
        mSizeinBytes = ok ? bytes : 0;
    } else if (key == u"ver") {
        mVersion = value;
    }
}

void VersionData::ClearData()
{
    mLMD = QString();
    mSizeinBytes = 0;
    mVersion = QString();
}
