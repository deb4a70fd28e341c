/*
 * Gives widgets their shared colours, titles and icons, and reports when they show or hide.
 * Colours come by name from OVNamedColors, icons from the bundle or else from a small painter
 * routine. The two watch functions put an event filter on a widget and return a movable handle
 * that owns it; the filter is also the widget's child, so either end may go first.
 */
#include "ui/ViewLook.h"

#include "foundation/widgets/HCUtilityStyling.h"
#include "platform/MainBundle.h"
#include "ui/OVNamedColors.h"
#include "ui/SwatchButton.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QWidget>

#include <utility>

namespace ViewLook {

QColor named(const char *name)
{
    return OVNamedColors::color(QString::fromLatin1(name));
}

void fill(QWidget *widget, const QColor &colour)
{
    if (!widget)
        return;
    // Its own background only: a rule in a style sheet would paint every
    // label and panel inside it too.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    // A child widget does not paint its Window colour unless this is on.
    widget->setAutoFillBackground(true);
}

void title(QAbstractButton *button, const QString &text, const QString &font, double size, const QColor &colour)
{
    if (!button)
        return;
    HCUtilityStyling::setButtonTitleColorFontNameSizeAlignmentLength(button, text, colour, font, size, Qt::AlignCenter,
                                                                     30);
    // A swatch button paints its title itself, in titleColor(), so the colour has to be handed to
    // it as well.
    if (auto *swatch = qobject_cast<SwatchButton *>(button))
        swatch->setTitleColor(colour);
}

void primarySwatches(SwatchButton *button)
{
    if (button)
        button->setSwatches(named("PrimaryButtonsColor"), named("PrimaryAlternateButtonsColor"));
}

namespace {

// Simple line drawings in the primary colour, 16 points square.
QIcon drawn(const QString &name)
{
    // At a pixel ratio of 2 the 32 pixels make 16 logical units, the range of the coordinates
    // below.
    QPixmap pixmap(32, 32);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(named("PrimaryButtonsColor"), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Names match by a part, and the first match wins: one holding both "arrow" and "share" gets
    // the arrow.
    if (name.contains(QLatin1String("arrow"))) {
        painter.drawPolyline(QPolygonF{QPointF(9.5, 3), QPointF(4.5, 8), QPointF(9.5, 13)});
        painter.drawLine(QPointF(4.5, 8), QPointF(13, 8));
    } else if (name.contains(QLatin1String("share"))) {
        painter.drawPolyline(QPolygonF{QPointF(5.5, 6), QPointF(3, 6), QPointF(3, 14), QPointF(13, 14),
                                       QPointF(13, 6), QPointF(10.5, 6)});
        painter.drawLine(QPointF(8, 1.5), QPointF(8, 10));
        painter.drawPolyline(QPolygonF{QPointF(5.5, 4), QPointF(8, 1.5), QPointF(10.5, 4)});
    } else if (name.contains(QLatin1String("delete")) || name.contains(QLatin1String("trash"))) {
        painter.drawLine(QPointF(2.5, 4), QPointF(13.5, 4));
        painter.drawPolyline(QPolygonF{QPointF(6, 4), QPointF(6.5, 2), QPointF(9.5, 2), QPointF(10, 4)});
        painter.drawPolyline(QPolygonF{QPointF(4, 4), QPointF(5, 14), QPointF(11, 14), QPointF(12, 4)});
        painter.drawLine(QPointF(8, 6.5), QPointF(8, 11.5));
    } else {
        // An unknown name gives a null icon.
        return QIcon();
    }
    // Painting has to end before the pixmap is copied into the icon.
    painter.end();
    return QIcon(pixmap);
}

// Calls back on one type of event of the widget it is a child of.
class ShowWatcher : public QObject {
public:
    ShowWatcher(QWidget *widget, QEvent::Type type, std::function<void()> onEvent)
        : QObject(widget)
        , mType(type)
        , mOnEvent(std::move(onEvent))
    {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        // A window minimised hides its widgets too: only the application's
        // own hiding counts.
        if (event->type() == mType && !(mType == QEvent::Hide && event->spontaneous()) && mOnEvent)
            mOnEvent();
        // Only listens: the widget still gets the event.
        return false;
    }

private:
    QEvent::Type mType;
    std::function<void()> mOnEvent;
};

} // namespace

QIcon image(const QString &name)
{
    const QString path = platform::MainBundle::pathForResource(name, QStringLiteral("png"));
    return path.isEmpty() ? drawn(name) : QIcon(path);
}

void setImage(QAbstractButton *button, const QString &name)
{
    if (!button)
        return;
    button->setProperty("imageName", name);
    button->setIcon(image(name));
}

Watch::Watch(QObject *watcher)
    : mWatcher(watcher)
{
}

Watch::~Watch()
{
    // The QPointer is null once the widget has deleted the filter, and deleting null does nothing,
    // so the filter is not deleted twice.
    delete mWatcher.data();
}

Watch::Watch(Watch &&other) noexcept
    : mWatcher(std::exchange(other.mWatcher, nullptr))
{
}

Watch &Watch::operator=(Watch &&other) noexcept
{
    // Without this test, moving a handle onto itself would delete its own filter.
    if (this != &other) {
        delete mWatcher.data();
        mWatcher = std::exchange(other.mWatcher, nullptr);
    }
    return *this;
}

Watch watchShowing(QWidget *widget, std::function<void()> onShow)
{
    // No widget gives an empty handle, which calls nothing; the same holds for watchHiding.
    return Watch(widget ? new ShowWatcher(widget, QEvent::Show, std::move(onShow)) : nullptr);
}

Watch watchHiding(QWidget *widget, std::function<void()> onHide)
{
    return Watch(widget ? new ShowWatcher(widget, QEvent::Hide, std::move(onHide)) : nullptr);
}

} // namespace ViewLook
