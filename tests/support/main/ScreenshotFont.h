#pragma once

#include <QApplication>
#include <QFont>

// Pictures at a larger desktop font: ORVANE_SCREENSHOT_FONT_SIZE, in points,
// becomes the application's font size, as a desktop's setting would; unset,
// the platform's own font stays. Only the screenshot scripts set it.
//   ORVANE_SCREENSHOT_FONT_SIZE=14 scripts/screenshot-backupset-tree shots-14
inline void applyScreenshotFontSize()
{
    bool ok = false;
    const int points = qEnvironmentVariableIntValue("ORVANE_SCREENSHOT_FONT_SIZE", &ok);
    if (!ok || points <= 0)
        return;
    QFont font = QApplication::font();
    font.setPointSize(points);
    QApplication::setFont(font);
}
