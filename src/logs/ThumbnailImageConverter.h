#pragma once

#include <QString>
#include <QStringList>

// Makes one thumbnail step from an image-tool argument vector:
//   "-c", m, m, source, "--out", target          a centred m x m crop
//   "-s", "format", "jpeg", "formatOptions", q, ["-Z", "WxH",] source, "--out", target
//                                                 a JPEG of quality q, scaled
//                                                 to fit the box when "-Z" is given
// The target is written whole (to a temporary renamed over it), so a step
// that reads it afterwards never sees half an image. Answers whether the
// target was written; every failure is traced.
class ThumbnailImageConverter {
public:
    virtual ~ThumbnailImageConverter() = default;
    virtual bool convert(const QStringList &arguments);

    // The failure of the last convert, empty after a success.
    QString lastError() const { return mLastError; }

protected:
    bool fail(const QString &text);

private:
    bool crop(const QStringList &arguments);
    bool scale(const QStringList &arguments);
    QString mLastError;
};
