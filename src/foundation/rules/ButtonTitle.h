#pragma once

#include <QString>

// How a styled button shows its title: cut to a maximum length with "...",
// and a tool tip that keeps the whole title.
class ButtonTitle {
public:
    ButtonTitle() = delete;

    // A title longer than maxLength keeps its first maxLength characters and
    // gets "..."; a negative maximum counts as 0.
    static QString truncated(const QString &title, qint64 maxLength);
    // The full title, except for "Change", which explains the sync-folder move.
    static QString toolTip(const QString &title);
};
