#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <QUrl>

// Operations added to the colour, image and attributed-text types.
namespace ViewExtensions {

// The text as a link to the URL, in blue, for a rich-text label.
QString hyperlinkFromStringWithURL(const QString &text, const QUrl &url);
QColor lightRedColor();
// An image of the size filled with the colour; a zero width or height gives
// an empty image of that size.
QImage swatchWithColorSize(const QColor &color, const QSize &size);
// The same with the colour in a rounded rectangle over the whole image.
QImage swatchWithColorSizeCornerRadius(const QColor &color, const QSize &size, int cornerRadius);

} // namespace ViewExtensions
