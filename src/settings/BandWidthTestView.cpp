/*
 * Paints the panel's background picture, looked up and loaded again at each paint; without a path
 * or a readable image the panel just keeps its ordinary background.
 */
#include "settings/BandWidthTestView.h"

#include "platform/MainBundle.h"

#include <QImage>
#include <QPainter>

BandWidthTestView::BandWidthTestView(QWidget *parent)
    : QWidget(parent)
{
}

void BandWidthTestView::paintEvent(QPaintEvent *event)
{
    const QString path = platform::MainBundle::pathForResource(QStringLiteral("bandwidthtest"), QStringLiteral("png"));
    if (!path.isEmpty()) {
        const QImage image(path);
        if (!image.isNull()) {
            QPainter painter(this);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            painter.drawImage(rect(), image);
        }
    }
    QWidget::paintEvent(event);
}
