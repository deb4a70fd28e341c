/*
 * Turns a loosely typed list and two one-shot flags into the payload of an enumeration request,
 * plus the side effects its caller has to carry out. The list is first read as either a reason or
 * paths; a reason adds its own key, then the flag or the paths pick the value of "type". Nothing
 * is kept between calls, so the flags come back in the result.
 */
#include "backup/EnumerationRequest.h"

#include <QStringList>

namespace {

const QString kFirstTimeLogin = QStringLiteral("FirstTimeLogin");
const QString kExcludeSettings = QStringLiteral("ExcludeSettings");
const QString kNewBucketOrAdoption = QStringLiteral("NewBucketOrAdoption");

QVariantList listOf(const QVariant &list)
{
    // An invalid variant, a map or a lone string gives an empty list, so a bare "ExcludeSettings"
    // outside a list is no reason.
    if (list.metaType().id() == QMetaType::QStringList || list.metaType().id() == QMetaType::QVariantList)
        return list.toList();
    return {};
}

} // namespace

EnumerationRequest::Reason EnumerationRequest::reasonOf(const QVariant &list)
{
    const QVariantList items = listOf(list);
    // ["FirstTimeLogin"] is a reason, while ["FirstTimeLogin", "/home"] is two paths.
    if (items.size() != 1 || items.first().metaType().id() != QMetaType::QString)
        return Reason::None;
    const QString item = items.first().toString();
    if (item == kFirstTimeLogin)
        return Reason::FirstTimeLogin;
    if (item == kExcludeSettings)
        return Reason::ExcludeSettings;
    if (item == kNewBucketOrAdoption)
        return Reason::NewBucketOrAdoption;
    return Reason::None;
}

QVariantList EnumerationRequest::pathsOf(const QVariant &list)
{
    return reasonOf(list) == Reason::None ? listOf(list) : QVariantList();
}

EnumerationRequest::Result EnumerationRequest::build(const QVariant &list, bool enumNow, bool isCallFromSetting,
                                                     const QString &profile, const QString &userName)
{
    Result result;
    result.reason = reasonOf(list);
    result.isCallFromSettingAfter = isCallFromSetting;
    const bool excludeSettings = result.reason == Reason::ExcludeSettings;
    result.showsScanning = !excludeSettings;

    QVariantMap &data = result.data;
    data.insert(QStringLiteral("Profile"), profile);
    data.insert(QStringLiteral("UserName"), userName);
    data.insert(QStringLiteral("BackupsetType"), QStringLiteral("Online"));
    switch (result.reason) {
    case Reason::FirstTimeLogin:
        data.insert(kFirstTimeLogin, QStringLiteral("yes"));
        break;
    case Reason::ExcludeSettings:
        data.insert(kExcludeSettings, QStringLiteral("1"));
        break;
    case Reason::NewBucketOrAdoption:
        data.insert(kNewBucketOrAdoption, QStringLiteral("1"));
        break;
    case Reason::None:
        break;
    }

    // This flag wins over paths: ["/a"] with enumNow set gives "EnumerationNow" and drops the
    // path, while a reason's key inserted above stays.
    if (enumNow) {
        result.resetsCounts = !excludeSettings;
        result.stopsCountdown = !excludeSettings;
        if (isCallFromSetting)
            result.isCallFromSettingAfter = false;
        else
            data.insert(QStringLiteral("changeBackupSet"), QStringLiteral("yes"));
        data.insert(QStringLiteral("type"), QStringLiteral("EnumerationNow"));
        result.enumNowAfter = false;
        return result;
    }
    const QVariantList paths = pathsOf(list);
    if (!paths.isEmpty()) {
        data.insert(QStringLiteral("type"), QStringLiteral("fileEnumeration"));
        data.insert(QStringLiteral("fileEnumeration"), paths);
    } else {
        // A reason lands here too, since pathsOf gives it no paths; ExcludeSettings without
        // enumNow therefore resets the counts although it shows no scanning.
        result.resetsCounts = true;
        data.insert(QStringLiteral("type"), QStringLiteral("NormalEnumeration"));
    }
    return result;
}
