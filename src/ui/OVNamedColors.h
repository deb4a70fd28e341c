#pragma once

#include <QColor>
#include <QString>

// The application's named colours ("SideBarColor", "WindowBackgroundColor",
// ...), read from the bundle's NamedColors.plist, which maps each name to
// "#RRGGBB". The table is installation data like the images.
class OVNamedColors {
public:
    OVNamedColors() = delete;

    // The colour of that name; black, with a trace line, when the table
    // lacks it or cannot be read.
    static QColor color(const QString &name);
    // Forgets the loaded table (tests that switch resource folders).
    static void reload();
};
