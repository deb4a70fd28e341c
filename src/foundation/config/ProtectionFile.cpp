/*
 * Reads and writes an account's continuous-protection file and converts between the menu's titles
 * and the stored minutes. Saving merges the new values into the existing content, then compares
 * old with new to tell the caller whether the timer changed.
 */
#include "foundation/config/ProtectionFile.h"

#include "foundation/config/DictionaryFile.h"

namespace {

const QString kEnabled = QStringLiteral("Enabled");
const QString kFrequency = QStringLiteral("Frequency");
const QString kUsername = QStringLiteral("Username");

// The two lists are paired by index: "30 Minutes" and "30" are both at 2. A change to one needs
// the same change in the other.
const QStringList kTitles{QStringLiteral("Real time"), QStringLiteral("10 Minutes"), QStringLiteral("30 Minutes"),
                          QStringLiteral("60 Minutes")};
const QStringList kFrequencies{QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("30"), QStringLiteral("60")};

} // namespace

QString ProtectionFile::path(const QString &userName)
{
    return DictionaryFile::keyPath(QStringLiteral("CDPFilePath"), userName);
}

ProtectionFile::State ProtectionFile::read(const QString &userName)
{
    const DictionaryFile::Read<QVariantMap> file = DictionaryFile::read(path(userName));
    State state;
    state.exists = file.exists();
    // Compared as text, so a stored integer 1 also counts as on.
    state.on = file.content.value(kEnabled).toString() == QLatin1String("1")
               && file.content.value(kUsername).toString() == userName;
    state.frequency = file.content.value(kFrequency).toString();
    return state;
}

QStringList ProtectionFile::frequencyTitles()
{
    return kTitles;
}

QString ProtectionFile::titleOf(const QString &frequency)
{
    const qsizetype index = kFrequencies.indexOf(frequency);
    // An unknown frequency gives -1 and real time gives 0; both take the first title.
    return index > 0 ? kTitles.at(index) : kTitles.first();
}

QString ProtectionFile::frequencyOf(const QString &title)
{
    const qsizetype index = kTitles.indexOf(title);
    return index > 0 ? kFrequencies.at(index) : kFrequencies.first();
}

ProtectionFile::Saved ProtectionFile::save(const QString &userName, bool on, const QString &title)
{
    const QString file = path(userName);
    // The account's own file: one that cannot be read starts again.
    QVariantMap content = DictionaryFile::read(file).content;
    // The old values are taken before the inserts below overwrite them. A missing "Enabled" reads
    // as 0, so a first save with the switch off is no change of the switch.
    const qint64 oldEnabled = content.value(kEnabled).toLongLong();
    const QVariant oldFrequency = content.value(kFrequency);
    if (on) {
        content.insert(kEnabled, QStringLiteral("1"));
        content.insert(kFrequency, frequencyOf(title));
    } else {
        content.insert(kEnabled, QStringLiteral("0"));
    }
    content.insert(kUsername, userName);
    Saved saved;
    saved.written = DictionaryFile::write(file, content, &saved.error);
    // Going from "10" to "30" while on is a change, as is any flip of the switch. A frequency
    // stored for the first time does not count by itself. The result does not depend on whether
    // the write succeeded.
    saved.timerChanged = (on ? 1 : 0) != oldEnabled
                         || (oldFrequency.isValid() && oldFrequency.toString() != content.value(kFrequency).toString());
    return saved;
}
