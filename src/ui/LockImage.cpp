/*
 * Paints a padlock in code, keeps one pixmap for each of its two looks, and puts the wanted one on
 * a label together with its name.
 */
#include "ui/LockImage.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace LockImage {

namespace {

QPixmap draw(bool white)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(white ? QColor(Qt::white) : QColor(90, 90, 90), 1.6));
    // Qt counts angles in sixteenths of a degree, so this is the upper half of the oval. It ends
    // at y 5.5, where the two straight lines take over.
    painter.drawArc(QRectF(4.5, 1.5, 7, 8), 0, 180 * 16);
    painter.drawLine(QPointF(4.5, 5.5), QPointF(4.5, 7.5));
    painter.drawLine(QPointF(11.5, 5.5), QPointF(11.5, 7.5));
    painter.setPen(Qt::NoPen);
    painter.setBrush(white ? QColor(Qt::white) : QColor(200, 150, 40));
    // Drawn last to cover the ends of the lines, which reach 7.5 while the body starts at 7.
    painter.drawRoundedRect(QRectF(2.5, 7, 11, 8), 1.5, 1.5);
    return pixmap;
}

} // namespace

// Drawn once per look: the settings pane alone puts up sixteen locks.
QPixmap pixmap(bool white)
{
    static const QPixmap dark = draw(false);
    static const QPixmap light = draw(true);
    return white ? light : dark;
}

void set(QLabel *icon, bool white)
{
    if (!icon)
        return;
    icon->setProperty("imageName", white ? QStringLiteral("lock_icon_white") : QStringLiteral("lock_new"));
    icon->setPixmap(pixmap(white));
}

} // namespace LockImage
