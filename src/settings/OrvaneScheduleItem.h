#pragma once

#include "platform/ArchivedObject.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One scheduled job of one account for one console user, as the schedule
// archive holds it for the monitor, which runs the jobs. The fields, their
// keys and their types are the archive's format.
class OrvaneScheduleItem {
public:
    static constexpr const char *kClassName = "OrvaneScheduleItem";
    // The archive keys, in the order they are written.
    static const QStringList &archiveKeys();

    // A new job: daily, due now, owned by nobody ("None").
    OrvaneScheduleItem();

    // The decoded job: a missing key gives 0, NO or a null text; a missing
    // or unreadable "scheduleTime" a null time (the job has no next run).
    // The time is rebuilt in local time, whole seconds.
    static OrvaneScheduleItem fromArchived(const platform::ArchivedObject &object);
    // Whether the archive element is a job at all (other elements are
    // skipped by every query and written back as they came).
    static bool isScheduleItem(const QVariant &element);
    platform::ArchivedObject toArchived() const;
    QVariant toVariant() const { return QVariant::fromValue(toArchived()); }

    // A copy for another use: everything but the notify-me choice, which is 0.
    OrvaneScheduleItem copy() const;

    QString frequencyString() const;
    QString statusString() const;
    QString scheduledDays() const;
    // "%m/%d/%Y %I:%M %p" in the C locale: a lookup key, not a display text.
    QString scheduleTimeString() const;
    // The 24-hour clock is the user's.
    static bool getTimeFormat();
    QString scheduleTimeStringForNextSchedule() const;

    int modified() const { return modify; }
    void setModified(int value) { modify = value; }
    QString quotaServername() const { return quotaServerName; }
    // Only the text "YES" turns SSL on.
    void setSSL(const QString &text) { isUseSSL = text == QLatin1String("YES"); }

    int scheduleType = 0;   // 0 backup, 1 restore
    int backupType = 0;     // 0 online, 1 local, 2 network drive, 3 the restore's
    QDateTime scheduleTime; // the next run, local time
    int frequency = 2;      // 0 immediate, 1 hourly, 2 daily, 3 weekly, 4 monthly, 5 selected days
    int status = 0;         // 0 idle, 1 in progress, 2 cancelled, 3 completed (set by the monitor)
    int modify = 0;
    QString destination;
    QString username; // the owner key: account name, ": ", console user
    QString orvaneUserName;
    QString profileName;
    QString emailids;
    bool displayDesktopNotification = false;
    bool shouldStartMissedScheduleBackup = false;
    bool sendEmailNotification = false;
    QString userAtServer;
    QString serverName;
    QString quotaServerName;
    QString password; // scrambled
    QString processReferenceFile;
    bool isUseSSL = false;
    int scheduleTimeSettings = 0;
    QStringList selectedDaysForSchedule; // "0" Sunday .. "6" Saturday
    bool sendLogExtract = false;
    bool notifyOnFailure = false;
    bool isAutoSyncEnabled = false;
    qint64 notifyMe = 0;
    bool scheduleBackupWillRestart = false;

    // Keys of the archived job that are not ours, kept for the writer after us.
    QVariantMap otherFields;

private:
    struct Decoded {};
    explicit OrvaneScheduleItem(Decoded) {}
};
