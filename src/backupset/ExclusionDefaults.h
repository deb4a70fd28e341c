#pragma once

#include <QString>
#include <QStringList>

// The three built-in lists of the exclusion store.
namespace ExclusionDefaults {

// The system paths, in their fixed order, less the user's home and the
// folders above it.
QStringList systemList();
// The 8 profile paths of the user running the application, "~" expanded.
QStringList profileList();
// The default name patterns in the order the settings view keeps them,
// the product name filled in.
QStringList patterns();
// The same in the order they are appended to a pattern list that lacks
// the product's own patterns.
QStringList appendedPatterns();
// "%@" in the format replaced by the product name.
QString withProductName(const char *format);
// The two profile paths added later, which older entries lack.
QStringList laterProfilePaths();

} // namespace ExclusionDefaults
