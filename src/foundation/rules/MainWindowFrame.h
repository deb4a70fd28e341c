#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

// The main window's frame as the application saves it in its preferences
// file ("<identifier>.plist" in the desktop's configuration folder, beside
// the application's settings), under the entry "NSWindow Frame MainWindow":
// blank-separated numbers, the first four being x, y, width and height.
// Dialogs and the alert panel centre themselves on it.
//
// An earlier version kept the file in the home's "Library/Preferences",
// which a Linux home does not have: the first read or save that finds it
// there, and none at the new place, moves it (its other entries with it),
// and removes the folders it leaves empty. A file there that is not this
// user's own regular file (a link, a FIFO) is left alone and traced once.
class MainWindowFrame {
public:
    MainWindowFrame() = delete;

    static QString entryKey();
    // The application's bundle identifier (Info.plist "CFBundleIdentifier").
    static QString applicationIdentifier();
    // The monitor application shares the main application's settings, so
    // "Monitor" is dropped from its identifier.
    static QString sharedIdentifier(const QString &identifier);
    static QString preferencesPath(const QString &identifier);
    // Where an earlier version kept it.
    static QString earlierPreferencesPath(const QString &identifier);

    // The frame held by an entry; nothing with fewer than four parts. Parts
    // are split at single blanks and read as single-precision numbers.
    static std::optional<QRectF> parse(const QString &entry);
    static std::optional<QRectF> savedFrame(const QString &identifier = applicationIdentifier());
    // Writes the entry "x y w h" into the preferences file, keeping its other
    // entries.
    static bool saveFrame(const QRectF &frame, const QString &identifier = applicationIdentifier());

    // The origin that puts a window of this size in the middle of the frame.
    static QPointF centredOrigin(const QRectF &mainFrame, const QSizeF &size);

private:
    static void takeOverEarlierFile(const QString &identifier);
};
