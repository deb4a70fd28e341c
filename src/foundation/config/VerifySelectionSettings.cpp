/*
 * Keeps a verification schedule for each account in one shared file. Nothing is cached: every
 * operation that needs stored data reads the file anew. Changes pass through storeEntry, which
 * replaces one account's entry in the content just read and writes the whole map back. Checking
 * repairs absent or partial entries, while saving writes only after a comparison with what is
 * stored.
 */
#include "foundation/config/VerifySelectionSettings.h"

#include "foundation/config/ApplicationFile.h"
#include "foundation/config/DictionaryFile.h"

namespace {

const QString kVerifySelection = QStringLiteral("VerifySelection");
const QString kFrequency = QStringLiteral("EnumerationFrequency");
const QString kTime = QStringLiteral("EnumerationTime");
const QString kLastEnumerated = QStringLiteral("LastEnumeratedTime");

// Drops the milliseconds, so 10:15:30.750 becomes 10:15:30. The result is in local time whatever
// zone the argument had.
QDateTime toSecond(const QDateTime &time)
{
    return QDateTime::fromSecsSinceEpoch(time.toSecsSinceEpoch());
}

bool storeEntry(const QString &userName, const QVariantMap &entry, QString *error)
{
    const QString file = VerifySelectionSettings::path();
    DictionaryFile::Read<QVariantMap> read = DictionaryFile::read(file);
    // Without this stop, a file that could not be read would be replaced by one holding this
    // account alone.
    if (!read.isWritable()) {
        if (error)
            *error = read.error;
        return false;
    }
    read.content.insert(userName, entry);
    return DictionaryFile::write(file, read.content, error);
}

} // namespace

QString VerifySelectionSettings::path()
{
    return DictionaryFile::applicationFile(ApplicationFile::EnumerationVerifySelectionSettings);
}

std::optional<QVariantMap> VerifySelectionSettings::entry(const QString &userName)
{
    const DictionaryFile::Read<QVariantMap> read = DictionaryFile::read(path());
    if (!read.content.contains(userName))
        return std::nullopt;
    // A stored value that is not a map comes back as an empty map, not as nothing.
    return read.content.value(userName).toMap();
}

QVariantMap VerifySelectionSettings::defaults(const QDateTime &now)
{
    const QDateTime time = toSecond(now);
    return {{kVerifySelection, QStringLiteral("1")},
            {kFrequency, QStringLiteral("Days")},
            {kTime, time},
            {kLastEnumerated, time}};
}

bool VerifySelectionSettings::complete(QVariantMap &entry, const QDateTime &now)
{
    bool filled = false;
    if (!entry.contains(kVerifySelection)) {
        entry.insert(kVerifySelection, QStringLiteral("1"));
        filled = true;
    }
    if (!entry.contains(kFrequency)) {
        entry.insert(kFrequency, QStringLiteral("Days"));
        filled = true;
    }
    // The two times are set as a pair: if either is absent, both become now, including one that
    // was present.
    if (!entry.contains(kTime) || !entry.contains(kLastEnumerated)) {
        entry.insert(kTime, toSecond(now));
        entry.insert(kLastEnumerated, toSecond(now));
        filled = true;
    }
    return filled;
}

bool VerifySelectionSettings::writeDefault(const QString &userName, const QDateTime &now, QString *error)
{
    return storeEntry(userName, defaults(now), error);
}

VerifySelectionSettings::Check VerifySelectionSettings::check(const QString &userName, const QDateTime &now,
                                                              QString *error)
{
    const DictionaryFile::Read<QVariantMap> read = DictionaryFile::read(path());
    if (!read.isWritable()) {
        if (error)
            *error = read.error;
        return Check::Unreadable;
    }
    // Unreadable also covers defaults that could not be written.
    if (!read.content.contains(userName))
        return writeDefault(userName, now, error) ? Check::Defaulted : Check::Unreadable;
    QVariantMap stored = read.content.value(userName).toMap();
    if (!complete(stored, now))
        return Check::Unchanged;
    // Completed says that keys were filled in. Whether they reached the file shows only in error.
    storeEntry(userName, stored, error);
    return Check::Completed;
}

// False means either that nothing differed or that the file could not be read or written. Only the
// failures concern error.
bool VerifySelectionSettings::saveIfChanged(const QString &userName, const QString &days, const QTime &time,
                                            const QDateTime &now, QString *error)
{
    const DictionaryFile::Read<QVariantMap> read = DictionaryFile::read(path());
    if (!read.isWritable()) {
        if (error)
            *error = read.error;
        return false;
    }
    const QDateTime today = toSecond(now);
    // The time carries today's date, and the date takes part in the comparison below. A time of
    // 02:00 saved yesterday therefore differs from 02:00 saved today.
    QVariantMap entry{{kFrequency, QStringLiteral("Days")},
                      {kVerifySelection, days},
                      {kTime, QDateTime(today.date(), QTime(time.hour(), time.minute(), time.second()))}};
    QVariantMap stored = read.content.value(userName).toMap();
    // The new entry has no last-change time yet, so the stored one must go or the two maps could
    // never be equal.
    stored.remove(kLastEnumerated);
    if (stored == entry)
        return false;
    // Added only after the comparison, so that the new stamp does not itself count as a change.
    entry.insert(kLastEnumerated, today);
    return storeEntry(userName, entry, error);
}
