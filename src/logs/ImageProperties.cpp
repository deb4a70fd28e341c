/*
 * Reads EXIF values from an image with libexif and hands them out as maps or as formatted texts.
 * The three group readers load the file, check that their group has entries and let putText,
 * putNumber and putDegrees copy the entries whose format fits. The other getters take one key from
 * such a map and shape it, so a value that is missing at any step ends as an empty text or a zero.
 * No state is kept between calls, and asking for several values of one image reads it several
 * times.
 */
#include "logs/ImageProperties.h"

#include <QFile>

#include <libexif/exif-data.h>
#include <libexif/exif-loader.h>
#include <libexif/exif-utils.h>

#include <memory>

namespace {

struct ExifDataFree {
    // exif_data_new hands over one reference; dropping it here frees the data with its groups and
    // entries.
    void operator()(ExifData *data) const { exif_data_unref(data); }
};
using ExifPtr = std::unique_ptr<ExifData, ExifDataFree>;

// Gives null when the file is missing or the loader finds no EXIF block in it.
ExifPtr load(const QString &path)
{
    if (!QFile::exists(path))
        return {};
    // Loaded as stored: the library's own repair would invent mandatory
    // entries (dates among them) that the image never had.
    ExifLoader *loader = exif_loader_new();
    if (!loader)
        return {};
    exif_loader_write_file(loader, QFile::encodeName(path).constData());
    const unsigned char *buffer = nullptr;
    unsigned int size = 0;
    // The buffer belongs to the loader, so it has to be parsed before the loader is released
    // below.
    exif_loader_get_buf(loader, &buffer, &size);
    ExifPtr data;
    if (buffer && size > 0) {
        data.reset(exif_data_new());
        if (data) {
            // Has to come before the load, because libexif applies its repair at the end of
            // loading.
            exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
            exif_data_load_data(data.get(), buffer, size);
        }
    }
    exif_loader_unref(loader);
    return data;
}

// Accepts null data, so a caller can pass the result of load unchecked; after true, both data and
// the group pointer can be used.
bool hasEntries(ExifData *data, ExifIfd ifd)
{
    return data && data->ifd[ifd] && data->ifd[ifd]->count > 0;
}

// Control characters are removed, not replaced: "A", a tab and "B" become "AB". Blanks that pad
// the text at either end go too.
QString cleanText(const QByteArray &bytes)
{
    QString text = QString::fromUtf8(bytes);
    QString clean;
    clean.reserve(text.size());
    for (const QChar c : text)
        if (c.category() != QChar::Other_Control)
            clean.append(c);
    return clean.trimmed();
}

// Adds the key only for a text that still has characters after cleaning, so a field filled with
// blanks or NULs counts as absent.
void putText(QVariantMap &map, const char *key, ExifContent *content, ExifTag tag, int skipPrefix = 0)
{
    ExifEntry *entry = exif_content_get_entry(content, tag);
    if (!entry || !entry->data || entry->size == 0)
        return;
    if (entry->format != EXIF_FORMAT_ASCII && entry->format != EXIF_FORMAT_UNDEFINED)
        return;
    // Built with the stored size, as the entry's bytes need not end in a NUL.
    QByteArray bytes(reinterpret_cast<const char *>(entry->data), static_cast<qsizetype>(entry->size));
    // The prefix goes before the search for a NUL: the code for ASCII text is itself padded with
    // NULs, which would otherwise end the text inside the prefix.
    if (skipPrefix > 0 && bytes.size() >= skipPrefix)
        bytes = bytes.mid(skipPrefix);
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    const QString text = cleanText(bytes);
    if (!text.isEmpty())
        map.insert(QLatin1String(key), text);
}

// EXIF allows the pixel dimensions as SHORT or LONG, so both are read; another format leaves the
// key out. The bytes are still in the file's own byte order and are converted with it.
void putNumber(QVariantMap &map, const char *key, ExifData *data, ExifContent *content, ExifTag tag)
{
    ExifEntry *entry = exif_content_get_entry(content, tag);
    if (!entry || !entry->data || entry->components < 1)
        return;
    const ExifByteOrder order = exif_data_get_byte_order(data);
    if (entry->format == EXIF_FORMAT_LONG && entry->size >= 4)
        map.insert(QLatin1String(key), static_cast<qlonglong>(exif_get_long(entry->data, order)));
    else if (entry->format == EXIF_FORMAT_SHORT && entry->size >= 2)
        map.insert(QLatin1String(key), static_cast<qlonglong>(exif_get_short(entry->data, order)));
}

// Degrees, minutes and seconds as three rationals.
void putDegrees(QVariantMap &map, const char *key, ExifData *data, ExifContent *content, ExifTag tag)
{
    ExifEntry *entry = exif_content_get_entry(content, tag);
    if (!entry || !entry->data || entry->format != EXIF_FORMAT_RATIONAL || entry->components < 1)
        return;
    const ExifByteOrder order = exif_data_get_byte_order(data);
    // Fewer than three parts are accepted, so a single rational counts as plain degrees.
    const unsigned long parts = std::min<unsigned long>(entry->components, 3);
    // A rational takes 8 bytes, two 4-byte numbers; an entry shorter than its count promises is
    // left out.
    if (entry->size < parts * 8)
        return;
    double value = 0;
    double scale = 1;
    // 48, 30 and 36 give 48 + 30/60 + 36/3600 = 48.51. A zero denominator in any part drops the
    // whole value instead of storing a partial one.
    for (unsigned long i = 0; i < parts; ++i) {
        const ExifRational r = exif_get_rational(entry->data + 8 * i, order);
        if (r.denominator == 0)
            return;
        value += static_cast<double>(r.numerator) / r.denominator / scale;
        scale *= 60;
    }
    map.insert(QLatin1String(key), value);
}

} // namespace

// An empty map differs from no map: the group is there but holds none of these keys.
std::optional<QVariantMap> ImageProperties::getExifPropertiesFor(const QString &path)
{
    const ExifPtr data = load(path);
    if (!hasEntries(data.get(), EXIF_IFD_EXIF))
        return std::nullopt;
    ExifContent *exif = data->ifd[EXIF_IFD_EXIF];
    QVariantMap map;
    putText(map, "DateTimeOriginal", exif, EXIF_TAG_DATE_TIME_ORIGINAL);
    putText(map, "DateTimeDigitized", exif, EXIF_TAG_DATE_TIME_DIGITIZED);
    putNumber(map, "PixelXDimension", data.get(), exif, EXIF_TAG_PIXEL_X_DIMENSION);
    putNumber(map, "PixelYDimension", data.get(), exif, EXIF_TAG_PIXEL_Y_DIMENSION);
    return map;
}

std::optional<QVariantMap> ImageProperties::getGPSPropertiesFor(const QString &path)
{
    const ExifPtr data = load(path);
    if (!hasEntries(data.get(), EXIF_IFD_GPS))
        return std::nullopt;
    ExifContent *gps = data->ifd[EXIF_IFD_GPS];
    QVariantMap map;
    // libexif defines the GPS tags as plain numbers outside the ExifTag enum, hence the casts.
    putDegrees(map, "Latitude", data.get(), gps, static_cast<ExifTag>(EXIF_TAG_GPS_LATITUDE));
    putDegrees(map, "Longitude", data.get(), gps, static_cast<ExifTag>(EXIF_TAG_GPS_LONGITUDE));
    putText(map, "LatitudeRef", gps, static_cast<ExifTag>(EXIF_TAG_GPS_LATITUDE_REF));
    putText(map, "LongitudeRef", gps, static_cast<ExifTag>(EXIF_TAG_GPS_LONGITUDE_REF));
    // An 8-byte character-code prefix comes first.
    putText(map, "AreaInformation", gps, static_cast<ExifTag>(EXIF_TAG_GPS_AREA_INFORMATION), 8);
    return map;
}

std::optional<QVariantMap> ImageProperties::getTiffPropertiesFor(const QString &path)
{
    const ExifPtr data = load(path);
    if (!hasEntries(data.get(), EXIF_IFD_0))
        return std::nullopt;
    QVariantMap map;
    putText(map, "Model", data->ifd[EXIF_IFD_0], EXIF_TAG_MODEL);
    return map;
}

QString ImageProperties::getImageCapturedTime(const QString &path)
{
    const auto exif = getExifPropertiesFor(path);
    return exif ? convertToAuthDateFormat(exif->value(QStringLiteral("DateTimeOriginal")).toString()) : QString();
}

QString ImageProperties::getImageDigitizedTime(const QString &path)
{
    const auto exif = getExifPropertiesFor(path);
    return exif ? convertToAuthDateFormat(exif->value(QStringLiteral("DateTimeDigitized")).toString()) : QString();
}

QString ImageProperties::getImageCapturedLocation(const QString &path)
{
    const auto gps = getGPSPropertiesFor(path);
    return gps ? gps->value(QStringLiteral("AreaInformation")).toString() : QString();
}

QString ImageProperties::degreesText(double degrees)
{
    // The 'f' form keeps small values free of an exponent: 0.00001 stays "0.00001".
    return QString::number(degrees, 'f', QLocale::FloatingPointShortest);
}

void ImageProperties::getGPSLocation(const QString &path, QString *latitude, QString *longitude)
{
    const auto gps = getGPSPropertiesFor(path);
    if (!gps)
        return;
    // A missing value is told apart from a real 0 degrees by the invalid variant. 33.5 with the
    // reference "S" becomes "-33.5"; without a reference the value stays positive.
    const auto signedText = [&](const char *key, const char *refKey, QChar negative) {
        const QVariant value = gps->value(QLatin1String(key));
        if (!value.isValid())
            return QString();
        double degrees = value.toDouble();
        if (gps->value(QLatin1String(refKey)).toString().startsWith(negative, Qt::CaseInsensitive))
            degrees = -degrees;
        return degreesText(degrees);
    };
    *latitude = signedText("Latitude", "LatitudeRef", QLatin1Char('S'));
    *longitude = signedText("Longitude", "LongitudeRef", QLatin1Char('W'));
}

QString ImageProperties::getImageCapturedDeviceInfo(const QString &path)
{
    const auto tiff = getTiffPropertiesFor(path);
    return tiff ? tiff->value(QStringLiteral("Model")).toString() : QString();
}

// Colons are replaced in the day alone, and anything after a second blank is dropped.
QString ImageProperties::convertToAuthDateFormat(const QString &value)
{
    const QStringList parts = value.split(QLatin1Char(' '));
    if (parts.size() < 2)
        return QString();
    QString day = parts.at(0);
    day.replace(QLatin1Char(':'), QLatin1Char('/'));
    return QStringLiteral("%1 %2").arg(day, parts.at(1));
}

QString ImageProperties::ConvertToString(const QDateTime &date)
{
    return date.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

// Reads what ConvertToString writes, which is also the form of convertToAuthDateFormat; a text of
// another form gives an invalid date.
QDateTime ImageProperties::ConvertToDate(const QString &text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

QSizeF ImageProperties::getImageDimention(const QString &path)
{
    const auto exif = getExifPropertiesFor(path);
    if (!exif)
        return QSizeF(0, 0);
    // Each side falls back to 0 by itself, so one of them can be 0 while the other is set.
    return QSizeF(exif->value(QStringLiteral("PixelXDimension")).toDouble(),
                  exif->value(QStringLiteral("PixelYDimension")).toDouble());
}
