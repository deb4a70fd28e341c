#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Images made at test time: plain ones in any format Qt writes, and JPEG
// files carrying an EXIF block built with libexif.
namespace ImageFixtures {

// A gradient, so that a scaled copy is not trivially compressible.
bool writeImage(const QString &path, int width, int height, const char *format);

struct Exif {
    QString digitized;     // "2021:05:03 14:22:10"; empty: no entry
    QString model;         // empty: no entry
    // Degrees, minutes, seconds and the hemisphere letter; none: no entry.
    struct Angle {
        unsigned degrees, minutes, secondsTimes100;
        char reference;
    };
    std::optional<Angle> latitude;
    std::optional<Angle> longitude;
    bool gpsGroupOnly = false;  // a GPS group holding only a reference
};

// A small JPEG with the block after its start marker.
bool writeJpegWithExif(const QString &path, const Exif &exif);

} // namespace ImageFixtures
