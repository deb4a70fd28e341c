/*
 * Paints a push button from stored colours: swatch, border, icon and title, in that order, each
 * over the one before. The setters only store values and ask for a repaint; paintEvent reads them
 * together with the button's pressed and enabled state. An invalid colour means "not set"
 * throughout.
 */
#include "ui/SwatchButton.h"

#include "foundation/widgets/ViewExtensions.h"

#include <QPainter>
#include <QPainterPath>

SwatchButton::SwatchButton(QWidget *parent)
    : QPushButton(parent)
{
}

SwatchButton::SwatchButton(const QString &title, QWidget *parent)
    : QPushButton(title, parent)
{
}

void SwatchButton::setSwatches(const QColor &image, const QColor &alternateImage, int cornerRadius)
{
    mImage = image;
    mAlternate = alternateImage;
    mCornerRadius = cornerRadius;
    update();
}

void SwatchButton::setImageColor(const QColor &image)
{
    mImage = image;
    update();
}

void SwatchButton::setBorder(const QColor &color, qreal width)
{
    mBorder = color;
    mBorderWidth = width;
    update();
}

void SwatchButton::setCornerRadius(int radius)
{
    mCornerRadius = radius;
    update();
}

QColor SwatchButton::titleColor() const
{
    // Unset, the title follows the palette at each paint.
    return mTitle.isValid() ? mTitle : palette().color(QPalette::ButtonText);
}

void SwatchButton::setTitleColor(const QColor &color)
{
    mTitle = color;
    update();
}

void SwatchButton::paintEvent(QPaintEvent *event)
{
    if (!mImage.isValid()) {
        QPushButton::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QColor fill = isDown() && mAlternate.isValid() ? mAlternate : mImage;
    QColor shown = fill;
    // Fades the swatch by its own alpha: an opaque one drops to 0.55, a half-transparent one to
    // 0.275.
    if (!isEnabled())
        shown.setAlphaF(shown.alphaF() * 0.55);
    painter.drawImage(rect(), ViewExtensions::swatchWithColorSizeCornerRadius(shown, size(), mCornerRadius));
    if (mBorder.isValid() && mBorderWidth > 0) {
        painter.setRenderHint(QPainter::Antialiasing);
        // A pen is centred on its outline, so half its width is taken off each side to keep the
        // stroke inside the widget: a border of 2 is inset by 1.
        const qreal inset = mBorderWidth / 2;
        painter.setPen(QPen(mBorder, mBorderWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), mCornerRadius, mCornerRadius);
    }
    if (!icon().isNull()) {
        const QSize iconArea = iconSize();
        const QRect target(QPoint((width() - iconArea.width()) / 2, (height() - iconArea.height()) / 2), iconArea);
        icon().paint(&painter, target);
    }
    painter.setFont(font());
    painter.setPen(titleColor());
    QString title = text();
    // Qt's button text writes a literal ampersand doubled, which drawText without a mnemonic flag
    // would show twice.
    title.replace(QStringLiteral("&&"), QStringLiteral("&"));
    painter.drawText(rect(), Qt::AlignCenter, title);
}
