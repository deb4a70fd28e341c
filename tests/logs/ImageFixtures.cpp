/*
 * Makes the picture files that the image tests read. One routine saves a colour gradient in a
 * requested format. The other encodes a small JPEG in memory, fills a libexif tree with the values
 * the caller supplied, serialises it and inserts the result as a segment right behind the JPEG
 * start marker. The tree's byte order is chosen before the entries are added, because the helper
 * for angles reads it back. Both routines return false when encoding or writing fails.
 */
#include "ImageFixtures.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

#include <libexif/exif-data.h>
#include <libexif/exif-utils.h>

#include <cstring>

namespace ImageFixtures {

bool writeImage(const QString &path, int width, int height, const char *format)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 255) / width, (y * 255) / height, 128));
    return image.save(path, format);
}

namespace {

// The entry's bytes come from the same allocator as the entry, sized as format size times
// components: three rationals take 3 * 8 = 24. The group takes its own reference on adding, so
// both local references are dropped here and the returned pointer is good as long as the tree
// lives.
ExifEntry *addEntry(ExifData *data, ExifIfd ifd, ExifTag tag, ExifFormat format, unsigned components)
{
    ExifMem *mem = exif_mem_new_default();
    ExifEntry *entry = exif_entry_new_mem(mem);
    const unsigned size = exif_format_get_size(format) * components;
    entry->data = static_cast<unsigned char *>(exif_mem_alloc(mem, size));
    entry->size = size;
    entry->tag = tag;
    entry->components = components;
    entry->format = format;
    exif_content_add_entry(data->ifd[ifd], entry);
    exif_mem_unref(mem);
    exif_entry_unref(entry);
    return entry;
}

// The terminating zero is part of an EXIF text, so "N" is stored as two components. QByteArray
// keeps a zero behind its data, which makes copying size + 1 bytes valid.
void addText(ExifData *data, ExifIfd ifd, ExifTag tag, const QByteArray &text)
{
    ExifEntry *entry = addEntry(data, ifd, tag, EXIF_FORMAT_ASCII, static_cast<unsigned>(text.size() + 1));
    std::memcpy(entry->data, text.constData(), static_cast<size_t>(text.size() + 1));
}

// Degrees, minutes and seconds are rationals of 8 bytes each, at offsets 0, 8 and 16. Seconds are
// given in hundredths: 1 is stored as 1/100. The hemisphere letter is an entry of its own.
void addAngle(ExifData *data, ExifTag tag, ExifTag refTag, const Exif::Angle &angle)
{
    ExifEntry *entry = addEntry(data, EXIF_IFD_GPS, tag, EXIF_FORMAT_RATIONAL, 3);
    const ExifByteOrder order = exif_data_get_byte_order(data);
    exif_set_rational(entry->data, order, {angle.degrees, 1});
    exif_set_rational(entry->data + 8, order, {angle.minutes, 1});
    exif_set_rational(entry->data + 16, order, {angle.secondsTimes100, 100});
    addText(data, EXIF_IFD_GPS, refTag, QByteArray(1, angle.reference));
}

} // namespace

bool writeJpegWithExif(const QString &path, const Exif &exif)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPEG"))
        return false;

    ExifData *data = exif_data_new();
    // With this option on, libexif adds and corrects entries to satisfy the standard. Off, the
    // block keeps to what the caller asked for, which the cases with missing entries need.
    exif_data_unset_option(data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_set_byte_order(data, EXIF_BYTE_ORDER_INTEL);
    if (!exif.model.isEmpty())
        addText(data, EXIF_IFD_0, EXIF_TAG_MODEL, exif.model.toUtf8());
    if (!exif.digitized.isEmpty())
        addText(data, EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_DIGITIZED, exif.digitized.toUtf8());
    if (exif.latitude)
        addAngle(data, static_cast<ExifTag>(EXIF_TAG_GPS_LATITUDE), static_cast<ExifTag>(EXIF_TAG_GPS_LATITUDE_REF),
                 *exif.latitude);
    if (exif.longitude)
        addAngle(data, static_cast<ExifTag>(EXIF_TAG_GPS_LONGITUDE),
                 static_cast<ExifTag>(EXIF_TAG_GPS_LONGITUDE_REF), *exif.longitude);
    // Creates the GPS group without any coordinate, a different case from having no GPS group at
    // all.
    if (exif.gpsGroupOnly)
        addText(data, EXIF_IFD_GPS, static_cast<ExifTag>(EXIF_TAG_GPS_LATITUDE_REF), "N");
    unsigned char *block = nullptr;
    unsigned int size = 0;
    // libexif allocates the block and the caller has to free it. The tree is released before the
    // null check, so the failure path does not leak it.
    exif_data_save_data(data, &block, &size);
    exif_data_unref(data);
    if (!block)
        return false;
    const QByteArray app1(reinterpret_cast<const char *>(block), static_cast<qsizetype>(size));
    free(block);

    // The first two bytes are the start marker, and the segment goes between them and the rest.
    // Its length counts its own two bytes but not the marker, high byte first: a block of 300
    // bytes gives 302, written as 01 2E. Sixteen bits limit the block to 65533 bytes. libexif has
    // already put the Exif header at its front.
    QByteArray out = jpeg.left(2);
    const int length = static_cast<int>(app1.size()) + 2;
    out.append(char(0xFF)).append(char(0xE1)).append(char((length >> 8) & 0xFF)).append(char(length & 0xFF));
    out.append(app1);
    out.append(jpeg.mid(2));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
}

} // namespace ImageFixtures
