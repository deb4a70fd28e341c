/*
 * Paints a framed box and, while it is expanded, a vertical two-colour gradient over it. Setting
 * the flag schedules the repaint that shows or drops the gradient.
 */
#include "ui/OVSettingsHeaderGradientBox.h"

#include "ui/OVNamedColors.h"

#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>

OVSettingsHeaderGradientBox::OVSettingsHeaderGradientBox(QWidget *parent)
    : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
}

void OVSettingsHeaderGradientBox::setIsExpanded(bool expanded)
{
    mIsExpanded = expanded;
    update();
}

void OVSettingsHeaderGradientBox::paintEvent(QPaintEvent *event)
{
    // The base class draws first, so the gradient lies over the plain box and a closed header
    // needs nothing more.
    QFrame::paintEvent(event);
    if (!mIsExpanded)
        return;
    QPainter painter(this);
    const QRect dirty = event->rect();
    QLinearGradient gradient(dirty.topLeft(), dirty.bottomLeft());
    gradient.setColorAt(0.0, OVNamedColors::color(QStringLiteral("BoxGradientTopColor")));
    gradient.setColorAt(1.0, OVNamedColors::color(QStringLiteral("BoxGradientBottomColor")));
    painter.fillRect(dirty, gradient);
}
