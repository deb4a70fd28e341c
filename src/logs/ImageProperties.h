#pragma once

#include <QDateTime>
#include <QSizeF>
#include <QString>
#include <QVariantMap>

#include <optional>

// Capture properties of an image file, read from its EXIF block (JPEG files
// and any other file that carries one). Texts come back without control
// characters, so a value never breaks a line of a file built from it.
//
// EXIF keys: "DateTimeOriginal", "DateTimeDigitized", "PixelXDimension",
// "PixelYDimension". GPS keys: "Latitude", "Longitude" (unsigned degrees as
// doubles), "LatitudeRef", "LongitudeRef", "AreaInformation". TIFF keys:
// "Model". A key is absent when the image lacks the value.
class ImageProperties {
public:
    // Nothing when the file cannot be read or has no such group.
    static std::optional<QVariantMap> getExifPropertiesFor(const QString &path);
    static std::optional<QVariantMap> getGPSPropertiesFor(const QString &path);
    static std::optional<QVariantMap> getTiffPropertiesFor(const QString &path);

    static QString getImageCapturedTime(const QString &path);
    static QString getImageDigitizedTime(const QString &path);
    static QString getImageCapturedLocation(const QString &path);
    // Signed decimal degrees (south and west negative) in their shortest
    // exact text; a value the GPS group lacks is the empty text. Both stay
    // untouched when the image has no GPS group.
    static void getGPSLocation(const QString &path, QString *latitude, QString *longitude);
    static QString getImageCapturedDeviceInfo(const QString &path);

    // "2021:05:03 14:22:10" -> "2021/05/03 14:22:10"; empty without a blank.
    static QString convertToAuthDateFormat(const QString &value);
    static QString ConvertToString(const QDateTime &date);
    static QDateTime ConvertToDate(const QString &text);
    // The EXIF pixel dimensions; 0 x 0 without them.
    static QSizeF getImageDimention(const QString &path);
    static QString degreesText(double degrees);
};
