#include "WindowFit.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace WindowFit {

namespace {

bool isRichText(const QLabel *label)
{
    return label->textFormat() == Qt::RichText
        || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
}

QRect inWindow(QWidget *widget, QWidget *window)
{
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

// Shown in the window as it is now: itself and every parent up to the window.
bool isShown(QWidget *widget, QWidget *window)
{
    return widget->isVisibleTo(window) && !widget->size().isEmpty() && !widget->isWindow();
}

QString describe(QWidget *widget)
{
    QString text;
    if (const auto *label = qobject_cast<QLabel *>(widget))
        text = shownText(label);
    else if (const auto *button = qobject_cast<QAbstractButton *>(widget))
        text = button->text();
    else if (!widget->accessibleName().isEmpty())
        text = widget->accessibleName();
    text = text.simplified().left(40);
    return QStringLiteral("%1 %2%3")
        .arg(QLatin1String(widget->metaObject()->className()), widget->objectName(),
             text.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(text));
}

QString box(const QRect &rect)
{
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// The parts a compound control is made of lie over one another by design.
bool isPartOfCompound(QWidget *widget)
{
    QWidget *parent = widget->parentWidget();
    return parent && (qobject_cast<QAbstractSpinBox *>(parent) || parent->inherits("QComboBox")
                      || parent->inherits("QAbstractScrollArea") || parent->inherits("QTabBar")
                      || parent->inherits("QCalendarWidget"));
}

QString fieldValue(QWidget *field)
{
    if (const auto *number = qobject_cast<QSpinBox *>(field))
        return number->cleanText().trimmed();
    if (const auto *number = qobject_cast<QDoubleSpinBox *>(field))
        return number->cleanText().trimmed();
    if (const auto *line = qobject_cast<QLineEdit *>(field))
        return line->text().trimmed();
    return {};
}

} // namespace

void settleLayouts(QWidget *window)
{
    const auto geometries = [window] {
        QList<QRect> all;
        for (QWidget *widget : window->findChildren<QWidget *>())
            all << widget->geometry();
        return all;
    };
    QList<QRect> before;
    for (int pass = 0; pass < 32 && before != geometries(); ++pass) {
        before = geometries();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
}

QString shownText(const QLabel *label)
{
    if (!isRichText(label))
        return label->text();
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

int textWidth(const QLabel *label)
{
    int width = label->sizeHint().width() - 1;
    if (isRichText(label)) {
        QTextDocument document;
        document.setDefaultFont(label->font());
        document.setDocumentMargin(0);
        document.setHtml(label->text());
        const QMargins margins = label->contentsMargins();
        width = std::max(width, int(std::ceil(document.idealWidth())) + margins.left() + margins.right() - 1);
    }
    return width;
}

int buttonTextWidth(const QAbstractButton *button)
{
    QString text = button->text();
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    // A flat link keeps no room around its title.
    const auto *push = qobject_cast<const QPushButton *>(button);
    const int slack = push && push->isFlat() ? 0 : 6;
    return button->fontMetrics().horizontalAdvance(text) + (button->icon().isNull() ? 0 : button->iconSize().width() + 4)
         + slack;
}

int roomInWindow(QWidget *widget, QWidget *window)
{
    QRect shown = inWindow(widget, window);
    for (QWidget *parent = widget->parentWidget(); parent && parent != window; parent = parent->parentWidget())
        shown &= inWindow(parent, window);
    return (shown & window->rect()).width();
}

QStringList overlaps(QWidget *window)
{
    QStringList found;
    QList<QWidget *> parents{window};
    parents += window->findChildren<QWidget *>();
    for (QWidget *parent : std::as_const(parents)) {
        if (parent != window && !isShown(parent, window))
            continue;
        QList<QWidget *> shown;
        for (QWidget *child : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (isShown(child, window) && !isPartOfCompound(child))
                shown << child;
        }
        for (qsizetype i = 0; i < shown.size(); ++i) {
            for (qsizetype j = i + 1; j < shown.size(); ++j) {
                // A shared edge is no overlap.
                const QRect both = shown[i]->geometry() & shown[j]->geometry();
                if (both.width() > 1 && both.height() > 1)
                    found << QStringLiteral("%1 at %2 overlaps %3 at %4")
                                 .arg(describe(shown[i]), box(inWindow(shown[i], window)), describe(shown[j]),
                                      box(inWindow(shown[j], window)));
            }
        }
    }
    return found;
}

QStringList cutTexts(QWidget *window)
{
    QStringList found;
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if (!isShown(label, window) || label->text().isEmpty() || !label->pixmap().isNull())
            continue;
        const QRect text = label->contentsRect();
        if (label->wordWrap()) {
            // A wrapped label breaks only between words: its widest word
            // still has to fit.
            const int widest = label->minimumSizeHint().width();
            const int room = std::min(label->width(), roomInWindow(label, window));
            const int needed = label->heightForWidth(label->width());
            if (widest > room)
                found << QStringLiteral("%1 cut: %2 wide of %3").arg(describe(label)).arg(room).arg(widest);
            else if (needed > label->height() + 1)
                found << QStringLiteral("%1 cut: %2 high of %3").arg(describe(label)).arg(label->height()).arg(needed);
            continue;
        }
        const int needed = textWidth(label);
        const int room = roomInWindow(label, window);
        if (needed > room)
            found << QStringLiteral("%1 cut: %2 wide of %3").arg(describe(label)).arg(room).arg(needed);
        else if (text.height() < label->fontMetrics().height() - 1)
            found << QStringLiteral("%1 cut: %2 high of %3")
                         .arg(describe(label))
                         .arg(text.height())
                         .arg(label->fontMetrics().height());
    }
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (!isShown(button, window) || button->text().isEmpty() || isPartOfCompound(button))
            continue;
        const bool box = qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button);
        const int needed = box ? button->sizeHint().width() : buttonTextWidth(button);
        const int room = std::min(button->width(), roomInWindow(button, window));
        if (needed > room)
            found << QStringLiteral("%1 cut: %2 wide of %3").arg(describe(button)).arg(room).arg(needed);
        else if (button->height() < button->fontMetrics().height())
            found << QStringLiteral("%1 cut: %2 high of %3")
                         .arg(describe(button))
                         .arg(button->height())
                         .arg(button->fontMetrics().height());
    }
    return found;
}

QStringList valuesShownTwice(QWidget *window)
{
    QList<QWidget *> fields;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        const bool field = qobject_cast<QAbstractSpinBox *>(widget)
                        || (qobject_cast<QLineEdit *>(widget) && !isPartOfCompound(widget));
        if (field && isShown(widget, window) && !fieldValue(widget).isEmpty())
            fields << widget;
    }
    QStringList found;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        for (qsizetype j = i + 1; j < fields.size(); ++j) {
            const QRect a = inWindow(fields[i], window);
            const QRect b = inWindow(fields[j], window);
            const int sharedHeight = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
            const int gap = std::max(a.left(), b.left()) - std::min(a.right(), b.right());
            if (sharedHeight * 2 >= std::min(a.height(), b.height()) && gap <= 24
                && fieldValue(fields[i]) == fieldValue(fields[j]))
                found << QStringLiteral("%1 and %2 side by side both show \"%3\"")
                             .arg(describe(fields[i]), describe(fields[j]), fieldValue(fields[i]));
        }
    }
    return found;
}

QStringList apartAndWhole(QWidget *window)
{
    settleLayouts(window);
    return overlaps(window) + cutTexts(window);
}

QStringList problems(QWidget *window)
{
    return overlaps(window) + cutTexts(window) + valuesShownTwice(window);
}

namespace {

bool pixelsDiffer(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) > 8 || std::abs(qGreen(a) - qGreen(b)) > 8 || std::abs(qBlue(a) - qBlue(b)) > 8;
}

// The top and bottom rows of a label lie above and below its text's ink:
// there, a label that paints nothing shows what is behind it.
bool paintsOwnBackground(QLabel *label, QWidget *window)
{
    const QRect rect = inWindow(label, window) & window->rect();
    if (rect.width() < 4 || rect.height() < 4)
        return false;
    const QImage shown = window->grab(rect).toImage();
    auto *hidden = new QGraphicsOpacityEffect;
    hidden->setOpacity(0);
    label->setGraphicsEffect(hidden);
    const QImage behind = window->grab(rect).toImage();
    label->setGraphicsEffect(nullptr);
    if (shown.size() != behind.size())
        return false;
    int differing = 0;
    int compared = 0;
    for (const int y : {0, shown.height() - 1}) {
        for (int x = 0; x < shown.width(); ++x, ++compared)
            differing += pixelsDiffer(shown.pixel(x, y), behind.pixel(x, y)) ? 1 : 0;
    }
    return differing * 10 >= compared * 9;
}

bool showsNothing(QWidget *field)
{
    if (const auto *line = qobject_cast<QLineEdit *>(field))
        return line->text().trimmed().isEmpty();
    if (const auto *combo = qobject_cast<QComboBox *>(field))
        return combo->currentText().trimmed().isEmpty();
    return false;
}

} // namespace

QStringList boxedLabels(QWidget *window)
{
    QStringList found;
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if (isShown(label, window) && !isPartOfCompound(label) && paintsOwnBackground(label, window))
            found << QStringLiteral("%1 at %2 is drawn as a box").arg(describe(label), box(inWindow(label, window)));
    }
    return found;
}

QStringList emptyLabels(QWidget *window)
{
    QStringList found;
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if (isShown(label, window) && !isPartOfCompound(label) && label->text().trimmed().isEmpty()
            && label->pixmap().isNull() && !label->movie() && label->width() >= 2 * label->fontMetrics().height())
            found << QStringLiteral("%1 at %2 shows nothing").arg(describe(label), box(inWindow(label, window)));
    }
    return found;
}

QStringList silentBars(QWidget *window)
{
    QStringList found;
    for (QProgressBar *bar : window->findChildren<QProgressBar *>()) {
        if (!isShown(bar, window))
            continue;
        // A busy bar draws no text of its own.
        const bool busy = bar->minimum() == bar->maximum();
        if (bar->isTextVisible() && !busy && !bar->text().isEmpty())
            continue;
        const QRect at = inWindow(bar, window);
        bool worded = false;
        for (QLabel *label : window->findChildren<QLabel *>()) {
            if (!isShown(label, window) || shownText(label).trimmed().isEmpty())
                continue;
            const QRect beside = inWindow(label, window);
            const int sharedHeight = std::min(at.bottom(), beside.bottom()) - std::max(at.top(), beside.top());
            const int gap = std::max(at.left(), beside.left()) - std::min(at.right(), beside.right());
            worded = worded || (sharedHeight * 2 >= std::min(at.height(), beside.height()) && gap <= 24);
        }
        if (!worded)
            found << QStringLiteral("%1 at %2 has no word for what it shows")
                         .arg(describe(bar), box(at));
    }
    return found;
}

QStringList labelsWithoutTheirField(QWidget *window)
{
    QStringList found;
    for (QLabel *label : window->findChildren<QLabel *>()) {
        QWidget *field = label->buddy();
        if (!field || !isShown(label, window) || label->text().isEmpty())
            continue;
        if (!isShown(field, window))
            found << QStringLiteral("%1 names a hidden %2").arg(describe(label), describe(field));
        else if (showsNothing(field))
            found << QStringLiteral("%1 names %2 that shows nothing").arg(describe(label), describe(field));
    }
    return found;
}

QStringList blanks(QWidget *window)
{
    settleLayouts(window);
    return boxedLabels(window) + emptyLabels(window) + silentBars(window) + labelsWithoutTheirField(window);
}

} // namespace WindowFit
