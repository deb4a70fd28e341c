#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// The file manager's sidebar favourites: the GTK bookmarks file
// ("gtk-3.0/bookmarks" under $XDG_CONFIG_HOME, else ~/.config). One line per
// entry: a file URL, optionally followed by a blank and a label. Lines we do
// not touch are kept byte for byte; every change writes the file whole and
// atomically.
class SidebarBookmarks {
public:
    static QString path();
    // The file's lines, without their line breaks; empty when it is missing.
    static QStringList lines();
    // What the sidebar shows for a line: its label, else the last
    // component of its folder.
    static QString displayName(const QString &line);
    // Removes every line whose display name begins with one of the
    // prefixes. False (with the reason) when the file could not be written.
    static bool removeEntries(const QStringList &prefixes, QString *error = nullptr);
    // Puts the folder first, without a label (an entry for it already there
    // is replaced).
    static bool insertFirst(const QString &folder, QString *error = nullptr);
};

} // namespace platform
