#include "backupset/ExclusionDefaults.h"

#include "foundation/config/ExclusionStore.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/core/TextExtensions.h"
#include "foundation/system/HCUtilityFiles.h"

namespace {

QStringList formatted(std::initializer_list<const char *> formats)
{
    QStringList out;
    for (const char *format : formats)
        out.append(ExclusionDefaults::withProductName(format));
    return out;
}

} // namespace

namespace ExclusionDefaults {

QString withProductName(const char *format)
{
    return QString::fromLatin1(format).replace(QStringLiteral("%@"), HCLocalizedString(QStringLiteral("ApplicationName")));
}

QStringList systemList()
{
    return ExclusionStore::withoutHomeOrAbove(TextExtensions::systemPaths());
}

QStringList profileList()
{
    return HCUtility::getUserProfileSpecificDefaultExclude();
}

// No pattern for the other platform's Time Machine store ("Backups.backupdb"):
// this platform makes none, and a user would read the name as noise. A list
// that already holds it keeps it as stored.
QStringList patterns()
{
    return formatted({"%@Local", "%@forMac", "%@-Sync", "%@ Downloads", "Doved-Ezura", ".previous"});
}

QStringList appendedPatterns()
{
    return formatted({"%@forMac", "%@-Sync", "Doved-Ezura", ".previous", "%@Local", "%@ Downloads"});
}

QStringList laterProfilePaths()
{
    // Every path of the list: a store seeded before the list named this
    // system's own folders holds none of them. A listed path keeps its state.
    return profileList();
}

} // namespace ExclusionDefaults
