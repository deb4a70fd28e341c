#pragma once

#include <QColor>
#include <QIcon>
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
// Calls onShow each time the widget is about to show, for the widget's life.
void watchShowing(QWidget *widget, std::function<void()> onShow);
// Calls onHide each time the application hides the widget (another view
// takes its place), for the widget's life.
void watchHiding(QWidget *widget, std::function<void()> onHide);

} // namespace ViewLook
