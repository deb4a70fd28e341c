#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>

// Where screenshot tests put their pictures: ORVANE_SCREENSHOT_DIR when a
// person asks to keep them, else a temporary folder removed with this object.
class ScreenshotFolder {
public:
    ScreenshotFolder()
    {
        const QString keep = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR");
        mPath = keep.isEmpty() ? mTemporary.path() : keep;
        QDir().mkpath(mPath);
    }
    QString filePath(const QString &name) const { return QDir(mPath).filePath(name); }

private:
    QTemporaryDir mTemporary;
    QString mPath;
};
