/*
 * Builds the widgets that the sign-in views have in common and sets their object names, fonts and
 * starting visibility. The makers return widgets without a parent, so the caller owns them until a
 * layout installed on a widget takes them in, as formColumn does with its help button and bottom
 * box. The remaining helpers change a widget that exists already: its text colour, position or
 * opacity.
 */
#include "account/SignInControls.h"

#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

// A left click on a push button inside the box is taken by that button and does not arrive here,
// so such a button needs a connection of its own.
void ClickableBox::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    emit clicked();
}

namespace SignInControls {

QPushButton *linkButton(const QString &name)
{
    auto *button = new QPushButton;
    button->setObjectName(name);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QLabel *errorLabel(const QString &name)
{
    auto *label = new QLabel;
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    // Shows a message letter for letter, so markup inside it is not rendered.
    label->setTextFormat(Qt::PlainText);
    label->hide();
    return label;
}

QVBoxLayout *formColumn(QWidget *form, const QString &title, QPushButton *help, ClickableBox *bottom)
{
    auto *outer = new QVBoxLayout(form);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *centre = new QHBoxLayout;
    // The stretch of 1 gives the spare height to the form, which keeps the bottom box added later
    // at the lower edge.
    outer->addLayout(centre, 1);
    auto *panel = new QWidget;
    panel->setMaximumWidth(440);
    centre->addWidget(panel);
    auto *column = new QVBoxLayout(panel);
    auto *header = new QHBoxLayout;
    auto *heading = new QLabel(title);
    heading->setObjectName(QStringLiteral("title"));
    QFont font = heading->font();
    font.setPointSizeF(font.pointSizeF() * 1.4);
    font.setBold(true);
    heading->setFont(font);
    help->setText(QStringLiteral("?"));
    help->setAccessibleName(QObject::tr("Help"));
    // A title wider than the form at a large desktop font goes on two
    // lines rather than losing its ends; one that fits beside the help
    // button stays on one.
    heading->setAlignment(Qt::AlignCenter);
    // A wrapping label may be laid out narrower than its text, so the minimum width below is what
    // holds a short title on one line.
    heading->setWordWrap(true);
    const QStyle *style = panel->style();
    // The width left for the title in a panel at its full 440 pixels. With margins of 11, a
    // spacing of 6 and a help button of 30, that is 440 - 11 - 11 - 6 - 30 = 382.
    const int room = panel->maximumWidth() - style->pixelMetric(QStyle::PM_LayoutLeftMargin)
                   - style->pixelMetric(QStyle::PM_LayoutRightMargin)
                   - style->pixelMetric(QStyle::PM_LayoutHorizontalSpacing) - help->minimumSizeHint().width();
    // With room for 382, a title 300 wide gets a minimum of 302 and stays whole, while one 500
    // wide gets 382 and wraps.
    heading->setMinimumWidth(std::min(QFontMetrics(font).horizontalAdvance(title) + 2, room));
    header->addWidget(heading, 1);
    header->addWidget(help);
    // Pushes the form down from the top; the form ends its rows with a stretch too, so that the
    // two centre it.
    column->addStretch();
    column->addLayout(header);
    outer->addWidget(bottom);
    return column;
}

ClickableBox *bottomBox(const QString &name, QPushButton *createAccount)
{
    auto *box = new ClickableBox;
    box->setObjectName(name);
    // Without this a plain widget does not paint its palette's background.
    box->setAutoFillBackground(true);
    box->setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(box);
    row->addWidget(createAccount, 0, Qt::AlignCenter);
    return box;
}

QLineEdit *nameField()
{
    auto *field = new QLineEdit;
    field->setObjectName(QStringLiteral("userName"));
    field->setPlaceholderText(QObject::tr("Enter username / email"));
    field->setMinimumWidth(260);
    return field;
}

QLineEdit *secureField(const QString &name)
{
    auto *field = new QLineEdit;
    field->setObjectName(name);
    field->setEchoMode(QLineEdit::Password);
    field->setMinimumWidth(260);
    return field;
}

QPushButton *accountListButton(const QString &name)
{
    QPushButton *button = linkButton(name);
    button->setText(QStringLiteral("\u25BE"));
    button->setAccessibleName(QObject::tr("Choose an account"));
    button->hide();
    return button;
}

QPushButton *signInButton(const QString &name)
{
    auto *button = new QPushButton;
    button->setObjectName(name);
    button->setDefault(true);
    button->setMinimumHeight(34);
    return button;
}

void setTextColour(QWidget *widget, const QColor &colour)
{
    // Works on a copy of the current palette, so the other colour roles stay as they are.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

void centreOnScreen(QWidget *window)
{
    // For an available area from (0, 25) of 1440 by 875 the centre is (719, 462); a 400 by 300
    // window has its own at (199, 149) and moves to (520, 313). Without a screen the window stays
    // put.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
}

QProgressBar *busyBar(const QString &name)
{
    auto *bar = new QProgressBar;
    bar->setObjectName(name);
    // Equal limits of zero make Qt draw a moving bar instead of a share done.
    bar->setRange(0, 0);
    bar->setMaximumHeight(6);
    bar->setTextVisible(false);
    bar->hide();
    return bar;
}

QLabel *viewTitle(const QString &text)
{
    auto *title = new QLabel(text);
    title->setObjectName(QStringLiteral("title"));
    QFont font = title->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.3);
    title->setFont(font);
    return title;
}

QHBoxLayout *cancelContinueRow(QPushButton **cancel, const QString &cancelName, QPushButton **next,
                               const QString &nextName)
{
    // Both out pointers must be valid, as they are written without a test. The buttons get their
    // parent once the row is added to an installed layout.
    auto *row = new QHBoxLayout;
    *cancel = new QPushButton(QObject::tr("Cancel"));
    (*cancel)->setObjectName(cancelName);
    *next = signInButton(nextName);
    (*next)->setText(QObject::tr("Continue"));
    row->addStretch();
    row->addWidget(*cancel);
    row->addWidget(*next);
    return row;
}

void setAlphaValue(QWidget *widget, double alpha)
{
    if (!widget)
        return;
    // Kept apart from the effect, because a whole widget has no effect to read the value from.
    widget->setProperty("alphaValue", alpha);
    if (alpha >= 1.0) {
        // Qt deletes the effect that was set before, so repeated calls do not pile effects up.
        widget->setGraphicsEffect(nullptr);
        return;
    }
    auto *effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(alpha);
    widget->setGraphicsEffect(effect);
}

double alphaValue(const QWidget *widget)
{
    // A null widget, or one whose alpha was never set, counts as whole.
    const QVariant value = widget ? widget->property("alphaValue") : QVariant();
    return value.isValid() ? value.toDouble() : 1.0;
}

} // namespace SignInControls
