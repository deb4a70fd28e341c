/*
 * Fills the area being repainted with a gradient of two named colours, which are looked up at each
 * paint. It runs straight down, as both its ends lie on the left edge.
 */
#include "ui/OVLogoGradientView.h"

#include "ui/OVNamedColors.h"

#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>

OVLogoGradientView::OVLogoGradientView(QWidget *parent)
    : ClickAbsorbingView(parent)
{
}

void OVLogoGradientView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect dirty = event->rect();
    QLinearGradient gradient(dirty.topLeft(), dirty.bottomLeft());
    gradient.setColorAt(0.0, OVNamedColors::color(QStringLiteral("GradientColor")));
    gradient.setColorAt(1.0, OVNamedColors::color(QStringLiteral("SideBarColor")));
    painter.fillRect(dirty, gradient);
}
