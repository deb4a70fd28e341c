/*
 * Makes link markup, a fixed colour and colour swatches; a plain swatch is a rounded one with
 * radius 0.
 */
#include "foundation/widgets/ViewExtensions.h"

#include <QPainter>
#include <QPainterPath>

namespace ViewExtensions {

QString hyperlinkFromStringWithURL(const QString &text, const QUrl &url)
{
    // Both texts go in through one arg call, so a "%20" in the encoded URL is not mistaken for a
    // placeholder, as it could be with chained calls.
    return QStringLiteral("<a href=\"%1\" style=\"color: blue;\">%2</a>")
        .arg(url.toString(QUrl::FullyEncoded).toHtmlEscaped(), text.toHtmlEscaped());
}

QColor lightRedColor()
{
    return QColor::fromRgbF(1.0f, 0.5f, 0.09f, 1.0f);
}

QImage swatchWithColorSize(const QColor &color, const QSize &size)
{
    return swatchWithColorSizeCornerRadius(color, size, 0);
}

QImage swatchWithColorSizeCornerRadius(const QColor &color, const QSize &size, int cornerRadius)
{
    // An image without pixels cannot be painted on, so these sizes return a null image.
    if (size.width() <= 0 || size.height() <= 0)
        return QImage();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // New image memory is uninitialised; clearing it keeps the area outside rounded corners
    // transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    if (cornerRadius > 0)
        painter.drawRoundedRect(QRectF(QPointF(0, 0), size), cornerRadius, cornerRadius);
    else
        painter.fillRect(QRect(QPoint(0, 0), size), color);
    return image;
}

} // namespace ViewExtensions
