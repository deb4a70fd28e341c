#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

// The one builder of the daemon's "Enumeration" request: what the list and
// the two one-shot flags make of it, without sending anything.
class EnumerationRequest {
public:
    enum class Reason { None, FirstTimeLogin, ExcludeSettings, NewBucketOrAdoption };

    // A reason only for a list of exactly one string naming it; any other
    // list, or none, is a list of paths.
    static Reason reasonOf(const QVariant &list);
    // The paths of a list without a reason; empty for a reason or no list.
    static QVariantList pathsOf(const QVariant &list);

    struct Result {
        QVariantMap data;
        Reason reason = Reason::None;
        // The set table shows "Scanning..." and the enumeration flag is set.
        bool showsScanning = false;
        // The set table's counts go back to zero.
        bool resetsCounts = false;
        // The last-minute countdown stops.
        bool stopsCountdown = false;
        // The flags as the request leaves them.
        bool enumNowAfter = false;
        bool isCallFromSettingAfter = false;
    };
    static Result build(const QVariant &list, bool enumNow, bool isCallFromSetting, const QString &profile,
                        const QString &userName);
};
