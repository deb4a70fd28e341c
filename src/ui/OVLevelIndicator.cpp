/*
 * Keeps a percentage with its text and paints both as a bar. Values come in through setPercentage,
 * directly or from another object's text, and each accepted one asks for a repaint. paintEvent
 * goes from back to front: track, bar, outline, text, inner line. The bar's width and colours come
 * from percentage(), the text from the stored value, so at 0 a bar of 1 % stands behind "0 %".
 */
#include "ui/OVLevelIndicator.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVariant>

namespace {

const QColor kTrackGrey = QColor::fromRgbF(0.89f, 0.89f, 0.89f);

} // namespace

OVLevelIndicator::OVLevelIndicator(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("OVLevelIndicator"));
}

void OVLevelIndicator::setPercentage(long percentage)
{
    if (percentage < 0)
        return;
    // The negative values are gone by now, so the cast to unsigned cannot wrap.
    mPercent = static_cast<unsigned long>(std::min(percentage, 100L));
    mPercentStr = QStringLiteral("%1 %").arg(mPercent);
    update();
}

unsigned long OVLevelIndicator::percentage() const
{
    return mPercent == 0 ? 1 : mPercent;
}

void OVLevelIndicator::takeIntValueFrom(const QObject *sender)
{
    if (!sender)
        return;
    // A text that is not a whole number reads as 0, and so does an object without a text property:
    // "45" sets 45, "45 %" sets 0.
    setPercentage(sender->property("text").toString().trimmed().toLong());
}

double OVLevelIndicator::barWidth(double width, unsigned long percentage)
{
    // 45 % of a width of 180 is 81.
    return static_cast<double>(percentage) * width / 100.0;
}

OVLevelIndicator::BarColours OVLevelIndicator::barColours(unsigned long percentage)
{
    // 98 is still green, 99 already red.
    if (percentage < 99)
        return {QColor::fromRgbF(0.32f, 0.93f, 0.30f), QColor::fromRgbF(0.27f, 0.60f, 0.25f),
                QColor::fromRgbF(0.2f, 0.2f, 0.2f)};
    return {QColor::fromRgbF(0.952f, 0.66f, 0.69f), QColor::fromRgbF(0.96f, 0.19f, 0.19f), QColor(Qt::white)};
}

void OVLevelIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    const unsigned long shown = percentage();
    const BarColours colours = barColours(shown);

    QPainterPath track;
    track.addRoundedRect(bounds, 8, 8);
    // The clip stays on to the end, so the bar's nearly square corners cannot stick out of the
    // rounded track.
    painter.setClipPath(track);
    painter.fillRect(bounds, kTrackGrey);

    QRectF bar = bounds;
    bar.setWidth(barWidth(bounds.width(), shown));
    QLinearGradient gradient(bar.topLeft(), bar.bottomLeft());
    gradient.setColorAt(0.0, colours.top);
    // The last fifth of the height keeps the bottom colour.
    gradient.setColorAt(0.8, colours.bottom);
    QPainterPath barPath;
    barPath.addRoundedRect(bar, 0.5, 0.5);
    painter.fillPath(barPath, gradient);

    // The line is centred on the clip's edge, so only its inner half shows.
    painter.setPen(QPen(QColor::fromRgbF(0.5f, 0.5f, 0.5f), 2.5));
    painter.drawPath(track);

    if (!mPercentStr.isEmpty()) {
        QFont font = this->font();
        font.setPointSizeF(10);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(colours.text);
        const QFontMetricsF metrics(font);
        const QSizeF text(metrics.horizontalAdvance(mPercentStr), metrics.height());
        const QPointF origin(bounds.width() / 2 - text.width() / 2, bounds.height() / 2 - text.height() / 2 + 1);
        painter.drawText(QRectF(origin, text), Qt::AlignCenter, mPercentStr);
    }

    painter.setPen(QPen(kTrackGrey, 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(bounds.adjusted(1.5, 1.5, -1.5, -1.5), 7.5, 7.5);
}
