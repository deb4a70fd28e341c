#pragma once

#include <QString>
#include <QStringList>

// The continuous-protection file of a storage account, read by the daemon:
// "Enabled" "1" or "0", "Frequency" in minutes ("1" is real time) and the
// account's "Username". Protection is on only when "Enabled" is "1" and the
// file names the signed-in account exactly.
class ProtectionFile {
public:
    struct State {
        bool exists = false;
        bool on = false;
        // As stored; empty when the file has none.
        QString frequency;
    };
    struct Saved {
        bool written = false;
        // The daemon is to be told ("CDPTimer").
        bool timerChanged = false;
        QString error;
    };

    static QString path(const QString &userName);
    static State read(const QString &userName);
    // The menu's titles, in their order; "Real time" first.
    static QStringList frequencyTitles();
    // The title of a stored frequency; anything but "10", "30", "60" is real time.
    static QString titleOf(const QString &frequency);
    // The stored frequency of a title; anything unknown is real time ("1").
    static QString frequencyOf(const QString &title);
    // Writes the switch and, while it is on, the frequency; a frequency left
    // by an earlier "on" stays while it is off.
    static Saved save(const QString &userName, bool on, const QString &title);
};
