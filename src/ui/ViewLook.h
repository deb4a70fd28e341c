#pragma once

#include <QColor>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QAbstractButton;
class QWidget;
class SwatchButton;

// What the views' looks share: named colours, plain background fills, the
// primary swatch of a main button, button images by name, and a call each
// time a view shows.
namespace ViewLook {

QColor named(const char *name);
// The background of the widget and of its children, as a style sheet.
void fill(QWidget *widget, const QColor &colour);
// The button's title in the font, size and colour, centred (a swatch
// button draws it in that colour).
void title(QAbstractButton *button, const QString &text, const QString &font, double size, const QColor &colour);
// The main button's fills: the primary colour, pressed the alternate one.
void primarySwatches(SwatchButton *button);
// The bundle's image of the name; without one, a small image drawn here
// for the names the views use, so that no button shows blank.
QIcon image(const QString &name);
// The button shows the image of the name, kept as its "imageName".
void setImage(QAbstractButton *button, const QString &name);
// A watch of a widget's showing or hiding. It ends when this handle goes or
// when the widget goes, whichever is first. A controller keeps the handle as
// its last member, so that the watch ends before any part of the controller
// it calls: a view hidden while the controller is being destroyed calls
// nothing.
class Watch {
public:
    Watch() = default;
    explicit Watch(QObject *watcher);
    ~Watch();
    Watch(Watch &&other) noexcept;
    Watch &operator=(Watch &&other) noexcept;
    Watch(const Watch &) = delete;
    Watch &operator=(const Watch &) = delete;

private:
    QPointer<QObject> mWatcher;
};

// Calls onShow each time the widget is about to show, while the watch lasts.
[[nodiscard]] Watch watchShowing(QWidget *widget, std::function<void()> onShow);
// Calls onHide each time the application hides the widget (another view
// takes its place), while the watch lasts.
[[nodiscard]] Watch watchHiding(QWidget *widget, std::function<void()> onHide);

} // namespace ViewLook
