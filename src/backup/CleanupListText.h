#pragma once

#include <QByteArray>
#include <QString>

// What the list window shows of a candidate list file: the whole list up to
// the clip size; beyond it the whole lines within the clip size, a note and
// a link to the file itself. The paths are shown as text: a name that looks
// like markup stays a name.
class CleanupListText {
public:
    static constexpr qint64 kClipBytes = 409600;

    struct Shown {
        bool read = false;
        bool clipped = false;
        // Rich text for the text view.
        QString html;
        // The digest of the whole file, to delete exactly what was shown.
        QByteArray digest;
    };
    static Shown forListFile(const QString &path);
    // The digest as forListFile computes it; empty when unreadable.
    static QByteArray digestOfFile(const QString &path);
    // The text as the view holds it: the lines of a legacy account's list.
    static QString htmlForPlainText(const QString &text);
};
