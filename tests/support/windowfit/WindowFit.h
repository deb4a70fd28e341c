#pragma once

#include <QStringList>

class QAbstractButton;
class QLabel;
class QWidget;

// What a person sees of a shown window, judged from its widgets' boxes and
// texts: each finding is one line that names the control.
//
//   window->show();
//   WindowFit::settleLayouts(window);
//   EXPECT_EQ(WindowFit::problems(window), QStringList());
namespace WindowFit {

// Lays out what waits to be: a pass lays out one level, and a child's new
// size asks its parent for another, so passes run until nothing moves.
void settleLayouts(QWidget *window);

// What a reader sees of a label: the plain text of a rich one.
QString shownText(const QLabel *label);
// The width a label's text takes on one line, the fonts of a rich text
// included, with the least slack the label's own hint leaves.
int textWidth(const QLabel *label);
// The width a button's title and picture take, with the least room a style
// keeps around them.
int buttonTextWidth(const QAbstractButton *button);
// The width of a widget that shows: its own, less what its parents and the
// window cut off.
int roomInWindow(QWidget *widget, QWidget *window);

// Two shown controls of one parent whose boxes overlap.
QStringList overlaps(QWidget *window);
// A label or button whose text does not fit: cut at a side, a wrapped text
// taller than its box or with a word wider than it; a text line lower than
// its font.
QStringList cutTexts(QWidget *window);
// One value in two fields side by side (a field and a number box of the
// same number, say).
QStringList valuesShownTwice(QWidget *window);
// The rows of the outlines, tables and lists in view, as their cells draw
// them: a text drawn outside its row, a text off the middle of the icon
// beside it by more than a few pixels, and a first row whose text lies under
// the header.
QStringList misdrawnRows(QWidget *window);
// Overlaps, cut texts and misdrawn rows, once the layouts have settled.
QStringList apartAndWhole(QWidget *window);
// All of the above.
QStringList problems(QWidget *window);

// What shows nothing, or shows a box for nothing:
// a label that paints a background of its own over what lies behind it;
QStringList boxedLabels(QWidget *window);
// a label with neither text nor picture that takes a line's room;
QStringList emptyLabels(QWidget *window);
// a progress bar with no word of its own and none beside it;
QStringList silentBars(QWidget *window);
// a label whose field is hidden or shows nothing.
QStringList labelsWithoutTheirField(QWidget *window);
// All four.
QStringList blanks(QWidget *window);

} // namespace WindowFit
