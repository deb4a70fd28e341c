#include "ui/winBGView.h"

#include "ui/OVNamedColors.h"

#include <QPainter>
#include <QPainterPath>

winBGView::winBGView(QWidget *parent)
    : ClickAbsorbingView(parent)
{
}

void winBGView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath background;
    background.addRoundedRect(rect(), 7, 7);
    painter.fillPath(background, OVNamedColors::color(QStringLiteral("WindowBackgroundColor")));

    const QSize frame = window()->size();
    painter.fillRect(QRectF(0, 0, kSideBarWidth, frame.height()),
                     OVNamedColors::color(QStringLiteral("SideBarColor")));

    // The line lies 84 points above the window's bottom in the system's
    // y-up coordinates, that is 84 points below its top here.
    const double lineY = kHeaderLineFromBottom;
    painter.setPen(QPen(QColor(130, 154, 179), 0.4));
    painter.drawLine(QPointF(kSideBarWidth, lineY), QPointF(frame.width(), lineY));
}
