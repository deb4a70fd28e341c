/*
 * Carries out crop and scale commands given as argument vectors, using Qt's image classes in this
 * process. The first argument picks the step; the step checks the vector, reads the source whole,
 * changes the image in memory and then replaces the target. Because reading is over before writing
 * begins, source and target may be the same file. Refusals and failures leave through one exit
 * that keeps the text, logs it and answers false.
 */
#include "logs/ThumbnailImageConverter.h"

#include "foundation/log/HCBackupProgressLogger.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>

#include <cmath>

namespace {

// The image as stored; a reader that applies the orientation tag would
// measure differently from the size the crop and box were computed from.
QImage readImage(const QString &path, QString *error)
{
    QImageReader reader(path);
    reader.setAutoTransform(false);
    QImage image = reader.read();
    if (image.isNull())
        *error = QStringLiteral("cannot read %1: %2").arg(path, reader.errorString());
    return image;
}

bool writeWhole(const QImage &image, const QString &target, const QByteArray &format, int quality, QString *error)
{
    // Encoded in memory first, so an image that cannot be encoded leaves the target untouched. The
    // format has to be named, since a buffer has no file suffix to tell it from.
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0)
        writer.setQuality(quality);
    if (!writer.write(image)) {
        *error = QStringLiteral("cannot encode %1: %2").arg(target, writer.errorString());
        return false;
    }
    QSaveFile file(target);
    // Without a commit QSaveFile discards its temporary, so the old target survives a failed open
    // or write.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(target, file.errorString());
        return false;
    }
    return true;
}

// "--out" and the target end every vector; the source stands just before.
bool sourceAndTarget(const QStringList &arguments, QString *source, QString *target)
{
    const qsizetype n = arguments.size();
    // Counted from the end, so the optional "-Z" pair does not matter: with 8 entries the source
    // is at index 5, with 10 at index 7.
    if (n < 3 || arguments.at(n - 2) != QLatin1String("--out"))
        return false;
    *source = arguments.at(n - 3);
    *target = arguments.at(n - 1);
    return !source->isEmpty() && !target->isEmpty();
}

} // namespace

bool ThumbnailImageConverter::fail(const QString &text)
{
    mLastError = text;
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(QStringLiteral("Thumbnail: ") + text, true);
    return false;
}

bool ThumbnailImageConverter::convert(const QStringList &arguments)
{
    mLastError.clear();
    // value(0) gives an empty string for an empty vector, which then ends as an unknown
    // conversion.
    if (arguments.value(0) == QLatin1String("-c"))
        return crop(arguments);
    if (arguments.value(0) == QLatin1String("-s"))
        return scale(arguments);
    return fail(QStringLiteral("unknown conversion: %1").arg(arguments.join(QLatin1Char(' '))));
}

bool ThumbnailImageConverter::crop(const QStringList &arguments)
{
    QString source, target;
    bool okW = false, okH = false;
    const double w = arguments.value(1).toDouble(&okW);
    const double h = arguments.value(2).toDouble(&okH);
    if (arguments.size() != 6 || !sourceAndTarget(arguments, &source, &target) || !okW || !okH || w < 1 || h < 1)
        return fail(QStringLiteral("malformed crop: %1").arg(arguments.join(QLatin1Char(' '))));
    QString error;
    const QImage image = readImage(source, &error);
    if (image.isNull())
        return fail(error);
    // Limited to the image, so the cut never reaches past its edges. For 4000 x 3000 and m = 3000
    // the cut starts at (500, 0).
    const int cw = std::min(image.width(), static_cast<int>(std::lround(w)));
    const int ch = std::min(image.height(), static_cast<int>(std::lround(h)));
    const QImage cut = image.copy((image.width() - cw) / 2, (image.height() - ch) / 2, cw, ch);
    // Lossless in between: the scale that follows makes the JPEG.
    if (!writeWhole(cut, target, "png", -1, &error))
        return fail(error);
    return true;
}

bool ThumbnailImageConverter::scale(const QStringList &arguments)
{
    QString source, target;
    // Eight entries without a box, ten with "-Z" and its value; other counts are refused further
    // down.
    const bool shape = arguments.size() >= 8 && arguments.at(1) == QLatin1String("format") &&
                       arguments.at(2) == QLatin1String("jpeg") && arguments.at(3) == QLatin1String("formatOptions");
    bool okQuality = false;
    const int quality = arguments.value(4).toInt(&okQuality);
    if (!shape || !okQuality || !sourceAndTarget(arguments, &source, &target))
        return fail(QStringLiteral("malformed scale: %1").arg(arguments.join(QLatin1Char(' '))));
    QSize box;
    if (arguments.size() == 10 && arguments.at(5) == QLatin1String("-Z")) {
        // A box such as "120.000000x120.000000" splits into two reals that round to 120 each.
        const QStringList sides = arguments.at(6).split(QLatin1Char('x'));
        bool okW = false, okH = false;
        const double bw = sides.value(0).toDouble(&okW), bh = sides.value(1).toDouble(&okH);
        if (sides.size() != 2 || !okW || !okH || bw < 1 || bh < 1)
            return fail(QStringLiteral("malformed box: %1").arg(arguments.at(6)));
        box = QSize(static_cast<int>(std::lround(bw)), static_cast<int>(std::lround(bh)));
    } else if (arguments.size() != 8) {
        return fail(QStringLiteral("malformed scale: %1").arg(arguments.join(QLatin1Char(' '))));
    }
    QString error;
    QImage image = readImage(source, &error);
    if (image.isNull())
        return fail(error);
    // Shrinks only: an image inside the box keeps its size. 4000 x 3000 in a 1024 x 1024 box
    // becomes 1024 x 768. Without "-Z" the box is still a default QSize, which is invalid, and
    // nothing is scaled.
    if (box.isValid() && (image.width() > box.width() || image.height() > box.height()))
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // JPEG has no alpha: flatten onto white rather than black.
    if (image.hasAlphaChannel()) {
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
        painter.end();
        image = flat;
    }
    // Clamped because writeWhole takes a negative quality as a request for the writer's default.
    if (!writeWhole(image, target, "jpeg", std::clamp(quality, 0, 100), &error))
        return fail(error);
    return true;
}
