/*
 * Works out what one account's bandwidth numbers are and what has to be written, without writing a
 * file itself. read fetches the whole dictionary; load and save work on copies of it and hand back
 * the new content, and the message for the daemon, as optionals. An unset optional means there is
 * nothing to write or tell. The returned map is the whole file, so other accounts' entries go back
 * as they were read.
 */
#include "foundation/config/BandwidthPreferences.h"

#include "foundation/config/ApplicationFile.h"
#include "foundation/config/DictionaryFile.h"

namespace {

const QString kEnable = QStringLiteral("EnableBandwidthThrottleKey");
const QString kThrottle = QStringLiteral("BandwidthThrottleKey");
const QString kAutoPause = QStringLiteral("BandwidthThrottleAutoPauseKey");
const QString kIdle = QStringLiteral("BandwidthThrottleForIdleKey");
const QString kSecureTransport = QStringLiteral("SKeyL");

// Only a missing key gives the fallback: a stored 0 stays 0, and text that is no number becomes 0
// as well.
qint64 number(const QVariantMap &entry, const QString &key, qint64 fallback)
{
    const auto found = entry.constFind(key);
    return found == entry.constEnd() ? fallback : found->toLongLong();
}

BandwidthPreferences::Values valuesOf(const QVariantMap &entry)
{
    BandwidthPreferences::Values values;
    values.throttle = number(entry, kThrottle, 100);
    values.inUse = number(entry, kAutoPause, 25);
    values.autoPause = entry.value(kEnable, false).toBool();
    values.idle = number(entry, kIdle, 100);
    return values;
}

// The older layout kept one account's keys at the top level. Only a file
// that holds them there is taken for it: four or five accounts' entries
// must never be nested into a new one.
bool isOlderLayout(const QVariantMap &file)
{
    return file.contains(kThrottle) || file.contains(kEnable) || file.contains(kAutoPause) || file.contains(kIdle);
}

} // namespace

QString BandwidthPreferences::path()
{
    return DictionaryFile::applicationFile(ApplicationFile::DeamonPreferencePath);
}

BandwidthPreferences::File BandwidthPreferences::read(const QString &path)
{
    const DictionaryFile::Read<QVariantMap> read = DictionaryFile::read(path);
    File file;
    file.exists = read.exists();
    file.readable = read.isWritable();
    file.content = read.content;
    return file;
}

BandwidthPreferences::Loaded BandwidthPreferences::load(const File &file, const QString &account,
                                                        bool storageAccount)
{
    Loaded loaded;
    QVariantMap copy = file.content;
    const bool hasEntry = file.content.contains(account);
    QVariantMap entry = file.content.value(account).toMap();
    bool entryMissing = !hasEntry;
    const qsizetype count = file.content.size();
    // The number of top-level keys tells the older layouts apart, and an account that already has
    // an entry is never migrated. Four keys are taken over as they stand; five are converted
    // below, but not for a storage account.
    if (!hasEntry && isOlderLayout(file.content) && (count == 4 || (count == 5 && !storageAccount))) {
        QVariantMap older = file.content;
        if (count == 5) {
            // Both values are fetched before the inserts, which would otherwise overwrite one of
            // them. With 80 as throttle and 30 as idle, the result is idle 80, throttle 30 and
            // auto-pause 30.
            const QVariant throttle = older.value(kThrottle);
            const QVariant idle = older.value(kIdle);
            older.insert(kIdle, throttle);
            older.insert(kThrottle, idle);
            older.insert(kAutoPause, idle);
        }
        if (!account.isEmpty()) {
            // The old top-level keys stay in the file beside the new entry. The next load finds
            // the entry first, so the migration runs once.
            copy.insert(account, older);
            loaded.rewrite = copy;
        }
        entry = older;
        entryMissing = false;
    }
    loaded.values = valuesOf(entry);
    // Values are still returned for an unreadable file, but rewrite stays unset, so the caller
    // gets nothing to write over it.
    if (!file.readable)
        return loaded;
    // A new entry gets its four keys written out, so that the file holds the same numbers that the
    // caller is shown: 100, 25, 100 and off when nothing was stored.
    if (entryMissing || !file.exists) {
        entry.insert(kThrottle, qlonglong(loaded.values.throttle));
        entry.insert(kAutoPause, qlonglong(loaded.values.inUse));
        entry.insert(kIdle, qlonglong(loaded.values.idle));
        entry.insert(kEnable, loaded.values.autoPause);
        if (!account.isEmpty())
            copy.insert(account, entry);
        // Never an empty file for the daemon.
        if (!copy.isEmpty())
            loaded.rewrite = copy;
    } else if (entry.isEmpty()) {
        // Reached when the account's key is there but holds an empty map or no map at all. This
        // one key makes the entry non-empty, so the next load leaves it alone; the bandwidth
        // numbers stay unwritten and keep coming from the defaults.
        entry.insert(kSecureTransport, true);
        copy.insert(account, entry);
        loaded.rewrite = copy;
    }
    return loaded;
}

// The numbers of both modes come from the entry, while the switch comes from the caller, because
// the entry holds the old position until a save.
BandwidthPreferences::Values BandwidthPreferences::storedFor(const QVariantMap &entry, bool autoPause)
{
    Values values = valuesOf(entry);
    values.autoPause = autoPause;
    return values;
}

BandwidthPreferences::Saved BandwidthPreferences::save(const File &file, const QString &userName,
                                                       const QString &consoleUser, const Values &shown)
{
    Saved saved;
    if (!file.readable)
        return saved;
    QVariantMap content = file.content;
    QVariantMap entry = content.value(userName).toMap();
    QVariantMap data{{QStringLiteral("profileName"), consoleUser}, {QStringLiteral("userName"), userName}};
    // A stored boolean reads as 1 or 0 and a missing one as 0, so a first save with the switch off
    // does not count as a change of the switch.
    const qint64 oldState = entry.value(kEnable).toLongLong();
    const qint64 newState = shown.autoPause ? 1 : 0;
    bool tell = false;
    if (oldState != newState) {
        data.insert(QStringLiteral("IsBandwidthThrottleChanged"), QStringLiteral("Changed"));
        tell = true;
    }
    entry.insert(kEnable, shown.autoPause);
    if (shown.autoPause) {
        // The comparison must come before the inserts, which replace the stored values it reads. A
        // missing number counts as 0 here, not as its default. With idle 100 and in-use 25 stored,
        // showing 100 and 50 sends a message, but without the key that marks a changed switch.
        tell = tell || shown.idle != entry.value(kIdle).toLongLong() || shown.inUse != entry.value(kAutoPause).toLongLong();
        entry.insert(kIdle, qlonglong(shown.idle));
        entry.insert(kAutoPause, qlonglong(shown.inUse));
    } else {
        tell = tell || shown.throttle != entry.value(kThrottle).toLongLong();
        // Only the shown mode's numbers are written, so the other mode keeps its own for when the
        // switch is flipped back.
        entry.insert(kThrottle, qlonglong(shown.throttle));
    }
    content.insert(userName, entry);
    // The content is handed back even when nothing changed; only the message depends on a change.
    saved.file = content;
    if (tell)
        saved.message = data;
    return saved;
}

BandwidthPreferences::Lock BandwidthPreferences::lock(const AdminLocks &locks)
{
    Lock lock;
    lock.fileExists = locks.exists();
    lock.locked = locks.isLocked(QStringLiteral("chk_autopause"));
    lock.enabled = !lock.locked;
    return lock;
}
