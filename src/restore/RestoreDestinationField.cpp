/*
 * Shows a path that is too wide in shortened form without changing the field's text. Painting asks
 * shownText for the string that fits: if that is the whole text, QLineEdit paints as usual,
 * otherwise the frame and the shortened string are drawn here. Measuring and drawing both use
 * textRect, so the string is cut to the space it is drawn in.
 */
#include "restore/RestoreDestinationField.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

// QLineEdit keeps this much room on each side of its text.
constexpr int kTextMargin = 2;

} // namespace

RestoreDestinationField::RestoreDestinationField(QWidget *parent)
    : QLineEdit(parent)
{
    setReadOnly(true);
    connect(this, &QLineEdit::textChanged, this, [this](const QString &path) {
        setToolTip(path);
        setAccessibleDescription(path);
        update();
    });
}

QRect RestoreDestinationField::textRect() const
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    QRect rect = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    rect = rect.marginsRemoved(textMargins());
    return rect.adjusted(kTextMargin, 0, -kTextMargin, 0);
}

QString RestoreDestinationField::shownText() const
{
    const QString path = text();
    const QFontMetrics metrics = fontMetrics();
    const int room = textRect().width();
    if (hasFocus() || metrics.horizontalAdvance(path) <= room)
        return path;
    // The cut falls in the folders above it while the folder's own name fits.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // A slash at 0, as in "/Docs", leaves no folders to shorten, so the whole path is cut instead.
    if (slash > 0) {
        const QString name = path.mid(slash);
        const int nameWidth = metrics.horizontalAdvance(name);
        // With 200 pixels of room and a name 60 wide, the folders are cut to 140.
        if (nameWidth < room)
            return metrics.elidedText(path.left(slash), Qt::ElideMiddle, room - nameWidth) + name;
    }
    return metrics.elidedText(path, Qt::ElideMiddle, room);
}

void RestoreDestinationField::paintEvent(QPaintEvent *event)
{
    const QString shown = shownText();
    // This also covers focus, where QLineEdit must draw the cursor and selection itself.
    if (shown == text()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame option;
    initStyleOption(&option);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    painter.drawText(textRect(), Qt::AlignLeft | Qt::AlignVCenter, shown);
}
